#pragma once
// One of the customer's tickets: the category beside the status, the
// customer's own messages on the right without a name, and either the
// composer (Enter breaks the line) or, for a closed ticket, the notice with
// "Wieder öffnen". The app bar closes an open ticket.

#include "screens/dashboard/components/ticket_conversation.h"

class TicketDetailScreen : public TicketConversationScreen {
    Q_OBJECT
public:
    explicit TicketDetailScreen(QString ticketId, QWidget *parent = nullptr);

    // For tests.
    QLabel *categoryLabel() const { return m_category; }

protected:
    void showHeader(const nlohmann::ordered_json &ticket) override;
    QList<ConversationMessage> messagesOf(const nlohmann::ordered_json &ticket) const override;
    QCoro::Task<std::optional<nlohmann::ordered_json>> fetchTicket(Tavrel *t, const QString &id) override;
    QCoro::Task<bool> sendReply(Tavrel *t, const QString &id, const QString &text, bool internal) override;
    QCoro::Task<bool> setClosed(Tavrel *t, const QString &id, bool closed) override;

private:
    QLabel *m_category;
};
