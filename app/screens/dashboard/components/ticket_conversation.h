#pragma once
// One ticket's conversation, the same for the customer and the staff: the
// app bar title and status action, a header card with the status pill, the
// messages as bubbles and the composer, with the loading and failed states.
// The screens pass in what differs: the header's contents, who is on which
// side and which messages are internal notes, the composer's checkbox and
// Enter rule, the status action, and the backend calls.
//
// Leaving returns whether a reply, note, close or reopen succeeded; back
// closes the screen at any time, also while a reply is being sent. A change
// that succeeds after the screen was left is reported to the handler set
// with setChangedLater, so that the list below can still reload.

#include "screens/dashboard/components/growing_text_edit.h"
#include "ui/page.h"

#include <QAbstractItemDelegate>
#include <QCoroTask>
#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class QTextLayout;
class QVBoxLayout;
class Tavrel;
class TicketStatusPill;
namespace ui {
class BusyButton;
class RowsView;
template <class T>
class RowModel;
} // namespace ui

// One bubble of the conversation.
struct ConversationMessage {
    QString key; // the message's id, else its place
    QString name;
    QString text;
    bool right = false;    // on the reader's own side
    bool internal = false; // an internal note
    bool named = true;     // begins with the name line
    bool operator==(const ConversationMessage &other) const = default;
};

// Amber for internal notes, the accent for the right side, the surface
// colour for the left.
QColor conversationFill(const ConversationMessage &message);
// The name, with " · interne Notiz" for internal notes.
QString conversationNameLine(const ConversationMessage &message);

// Paints the bubbles of a RowModel<ConversationMessage>. Each message is laid
// out once per bubble width and kept; painting draws only the lines in view.
class ConversationBubbles : public QAbstractItemDelegate {
public:
    // A bubble as laid out for a row that starts at (0, 0).
    struct Layout {
        int maxWidth = 0; // the width it was laid out for
        QString text;     // what it was laid out from
        QString nameLine;
        bool named = false;
        QRect box;        // at the left edge; moved right when drawn there
        QString shownName; // the name line, elided only when wider than the bubble may be
        QPoint nameOrigin; // the name line's baseline start, from the box
        QPoint textOrigin; // the text's top left, from the box
        int lineCount = 0;
        std::vector<std::shared_ptr<QTextLayout>> paragraphs;
    };

    explicit ConversationBubbles(const ui::RowModel<ConversationMessage> *model, QObject *parent = nullptr);

    // The widest a bubble may be in a row of that width, in a window of that width.
    static int maxBubbleWidth(int rowWidth, int windowWidth);
    const Layout &layoutOf(const ConversationMessage &message, int maxWidth) const;
    // The bubble's place in a row (view coordinates).
    QRect bubbleRect(const ConversationMessage &message, const QRect &row, const QWidget *view) const;
    // How many times a message was laid out (for tests).
    int layoutsMade() const { return m_layoutsMade; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void forgetGone();

    const ui::RowModel<ConversationMessage> *m_model;
    mutable QHash<QString, Layout> m_layouts;
    mutable int m_layoutsMade = 0;
};

class TicketConversationScreen : public ui::Page {
    Q_OBJECT
public:
    enum class StatusAction {
        // "Schließen" while the ticket is not closed; a closed ticket shows
        // "Dieses Ticket ist geschlossen." with "Wieder öffnen" in place of
        // the composer.
        CloseOrNotice,
        // "Schließen", or "Öffnen" for a closed ticket; the composer stays.
        Toggle,
    };
    struct Setup {
        QString name; // prefix of the widgets' object names
        StatusAction statusAction = StatusAction::CloseOrNotice;
        bool internalNotes = false; // the composer's checkbox
        GrowingTextEdit::Enter enter = GrowingTextEdit::Enter::BreaksLine;
        QString placeholder;
    };

    TicketConversationScreen(QString ticketId, const Setup &setup, QWidget *parent = nullptr);

    const QString ticketId;

    QCoro::Task<void> _load();
    QCoro::Task<void> _send();
    QCoro::Task<void> _toggleStatus();

    // Closes the screen with whether anything changed.
    void goBack() override;
    // A typed reply or note, also while it is being sent.
    bool hasUnsavedInput() const override;
    // Called when a reply or status change succeeds after the screen was left.
    void setChangedLater(std::function<void()> handler) { m_changedLater = std::move(handler); }

    // For tests.
    bool changed() const { return _changed; }
    bool isLoading() const { return _loading; }
    QPushButton *statusAction() const { return m_statusAction; }
    QLabel *failedLabel() const { return m_failedLabel; }
    QPushButton *retryButton() const { return m_retry; }
    TicketStatusPill *statusPill() const { return m_pill; }
    const ui::RowModel<ConversationMessage> *messages() const { return m_messages; }
    ui::RowsView *messageView() const { return m_messageView; }
    ConversationBubbles *bubbles() const { return m_bubbles; }
    QWidget *composer() const { return m_composer; }
    QCheckBox *internalBox() const { return m_internalBox; }
    GrowingTextEdit *replyField() const { return m_reply; }
    ui::BusyButton *sendButton() const { return m_send; }
    QWidget *closedNotice() const { return m_closedRow; }
    QPushButton *reopenButton() const { return m_reopen; }

protected:
    // The header card's left column, for the screen's own lines.
    QVBoxLayout *headerColumn() const { return m_headerColumn; }
    // Shows the loaded ticket's own header lines.
    virtual void showHeader(const nlohmann::ordered_json &ticket) = 0;
    virtual QList<ConversationMessage> messagesOf(const nlohmann::ordered_json &ticket) const = 0;
    // The backend calls; t is never null. They only start the controller's
    // operation.
    virtual QCoro::Task<std::optional<nlohmann::ordered_json>> fetchTicket(Tavrel *t, const QString &id) = 0;
    virtual QCoro::Task<bool> sendReply(Tavrel *t, const QString &id, const QString &text, bool internal) = 0;
    virtual QCoro::Task<bool> setClosed(Tavrel *t, const QString &id, bool closed) = 0;
    // The first load; the screen's constructor calls it once its header is built.
    void start();

private:
    QWidget *headerCard();
    QWidget *messageList();
    QWidget *composerRow();
    QWidget *closedRow();
    void render();
    void setSendBusy(bool busy);

    const Setup m_setup;
    bool _loading = true;
    bool _error = false;
    bool _sending = false;
    bool _internal = false;
    bool _changed = false;
    std::optional<nlohmann::ordered_json> _ticket;

    quint64 m_generation = 0;
    std::function<void()> m_changedLater;
    QPushButton *m_statusAction;
    QStackedLayout *m_pages;
    QWidget *m_loadingPage;
    QWidget *m_failedPage;
    QWidget *m_conversation;
    QLabel *m_failedLabel;
    QPushButton *m_retry;
    QVBoxLayout *m_headerColumn;
    TicketStatusPill *m_pill;
    ui::RowModel<ConversationMessage> *m_messages;
    ui::RowsView *m_messageView;
    ConversationBubbles *m_bubbles;
    QWidget *m_composer;
    QCheckBox *m_internalBox = nullptr;
    GrowingTextEdit *m_reply;
    ui::BusyButton *m_send;
    QWidget *m_closedRow = nullptr;
    QPushButton *m_reopen = nullptr;
};
