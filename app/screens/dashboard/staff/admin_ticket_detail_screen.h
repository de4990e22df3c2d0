#pragma once
// The staff's view of one ticket: customer card, the whole conversation with
// internal notes in amber, and a composer whose checkbox turns replies into
// internal notes. The app bar closes or reopens the ticket. Leaving returns
// whether a reply, note, close or reopen succeeded.

#include "ui/page.h"

#include <QColor>
#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class ReplyEdit;
class TicketStatusPill;
namespace ui {
class BusyButton;
class RowsView;
template <class T>
class RowModel;
} // namespace ui

struct AdminTicketMessage {
    enum class Kind { Customer, Staff, Internal };
    QString key;
    QString name;
    QString text;
    Kind kind = Kind::Customer;
    bool left = true; // the customer's own account
    bool operator==(const AdminTicketMessage &other) const = default;
};

// The bubble's fill and the name line's text and colour.
QColor adminMessageFill(const AdminTicketMessage &message);
QString adminMessageNameLine(const AdminTicketMessage &message);

class AdminTicketDetailScreen : public ui::Page {
    Q_OBJECT
public:
    explicit AdminTicketDetailScreen(QString ticketId, QWidget *parent = nullptr);

    const QString ticketId;

    QCoro::Task<void> _load();
    QCoro::Task<void> _send();
    QCoro::Task<void> _toggleStatus();

    void goBack() override;

    // For tests.
    bool changed() const { return _changed; }
    QPushButton *statusAction() const { return m_statusAction; }
    QLabel *failedLabel() const { return m_failedLabel; }
    QPushButton *retryButton() const { return m_retry; }
    QLabel *customerName() const { return m_customerName; }
    QLabel *customerEmail() const { return m_customerEmail; }
    TicketStatusPill *statusPill() const { return m_pill; }
    const ui::RowModel<AdminTicketMessage> *messages() const { return m_messages; }
    ui::RowsView *messageView() const { return m_messageView; }
    QWidget *composer() const { return m_composer; }
    QCheckBox *internalBox() const { return m_internalBox; }
    ReplyEdit *replyField() const { return m_reply; }
    ui::BusyButton *sendButton() const { return m_send; }

private:
    QWidget *_headerCard();
    QWidget *_messageList();
    QWidget *_composer();
    void render();
    void setSendBusy(bool busy);

    bool _loading = true;
    bool _error = false;
    bool _sending = false;
    bool _internal = false;
    bool _changed = false;
    std::optional<nlohmann::ordered_json> _ticket;

    quint64 m_generation = 0;
    QPushButton *m_statusAction;
    QStackedLayout *m_pages;
    QWidget *m_loadingPage;
    QWidget *m_failedPage;
    QWidget *m_conversation;
    QLabel *m_failedLabel;
    QPushButton *m_retry;
    QLabel *m_customerName;
    QLabel *m_customerEmail;
    TicketStatusPill *m_pill;
    ui::RowModel<AdminTicketMessage> *m_messages;
    ui::RowsView *m_messageView;
    QWidget *m_composer;
    QCheckBox *m_internalBox;
    ReplyEdit *m_reply;
    ui::BusyButton *m_send;
};
