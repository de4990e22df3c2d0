#pragma once
// One of the customer's tickets: header with category and status, the
// messages as bubbles (own ones on the right), and either the reply composer
// or, for a closed ticket, the notice with "Wieder öffnen". Leaving returns
// whether a reply, close or reopen succeeded; back does nothing while a
// reply is being sent.

#include "ui/page.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class GrowingTextEdit;
class QLabel;
class QPushButton;
class QStackedLayout;
class TicketStatusPill;
namespace ui {
class BusyButton;
class RowsView;
template <class T>
class RowModel;
} // namespace ui

// One bubble of the conversation.
struct TicketMessage {
    QString key; // the message's id, else its place
    QString name;
    QString text;
    bool own = false;
    bool operator==(const TicketMessage &other) const = default;
};

class TicketDetailScreen : public ui::Page {
    Q_OBJECT
public:
    explicit TicketDetailScreen(QString ticketId, QWidget *parent = nullptr);

    const QString ticketId;

    QCoro::Task<void> _load();
    QCoro::Task<void> _send();
    QCoro::Task<void> _toggleStatus();

    // Closes the screen with whether anything changed.
    void goBack() override;

    // For tests.
    bool changed() const { return _changed; }
    bool isLoading() const { return _loading; }
    QPushButton *closeAction() const { return m_closeAction; }
    QLabel *failedLabel() const { return m_failedLabel; }
    QPushButton *retryButton() const { return m_retry; }
    QLabel *categoryLabel() const { return m_category; }
    TicketStatusPill *statusPill() const { return m_pill; }
    const ui::RowModel<TicketMessage> *messages() const { return m_messages; }
    ui::RowsView *messageView() const { return m_messageView; }
    QWidget *composer() const { return m_composer; }
    GrowingTextEdit *replyField() const { return m_reply; }
    ui::BusyButton *sendButton() const { return m_send; }
    QWidget *closedNotice() const { return m_closedRow; }
    QPushButton *reopenButton() const { return m_reopen; }

private:
    QWidget *_headerCard();
    QWidget *_messageList();
    QWidget *_composer();
    QWidget *closedRow();
    void render();
    void setSendBusy(bool busy);

    bool _loading = true;
    bool _error = false;
    bool _sending = false;
    bool _changed = false;
    std::optional<nlohmann::ordered_json> _ticket;

    quint64 m_generation = 0;
    QPushButton *m_closeAction;
    QStackedLayout *m_pages;
    QWidget *m_loadingPage;
    QWidget *m_failedPage;
    QWidget *m_conversation;
    QLabel *m_failedLabel;
    QPushButton *m_retry;
    QLabel *m_category;
    TicketStatusPill *m_pill;
    ui::RowModel<TicketMessage> *m_messages;
    ui::RowsView *m_messageView;
    QWidget *m_composer;
    GrowingTextEdit *m_reply;
    ui::BusyButton *m_send;
    QWidget *m_closedRow;
    QPushButton *m_reopen;
};
