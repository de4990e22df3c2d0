#pragma once
// The staff's view of one ticket: the customer's name and e-mail address
// beside the status, the customer's messages on the left and all others on
// the right, internal notes in amber, and a composer whose checkbox turns
// replies into internal notes and in which Enter sends. The app bar closes
// or reopens the ticket; the composer stays for closed tickets.

#include "screens/dashboard/components/ticket_conversation.h"

class AdminTicketDetailScreen : public TicketConversationScreen {
    Q_OBJECT
public:
    explicit AdminTicketDetailScreen(QString ticketId, QWidget *parent = nullptr);

    // For tests.
    QLabel *customerName() const { return m_customerName; }
    QLabel *customerEmail() const { return m_customerEmail; }

protected:
    void showHeader(const nlohmann::ordered_json &ticket) override;
    QList<ConversationMessage> messagesOf(const nlohmann::ordered_json &ticket) const override;
    QCoro::Task<std::optional<nlohmann::ordered_json>> fetchTicket(Tavrel *t, const QString &id) override;
    QCoro::Task<bool> sendReply(Tavrel *t, const QString &id, const QString &text, bool internal) override;
    QCoro::Task<bool> setClosed(Tavrel *t, const QString &id, bool closed) override;

private:
    QLabel *m_customerName;
    QLabel *m_customerEmail;
};
