#pragma once
// The staff's desk of all customers' tickets, titled "Tickets": the shared
// ticket list whose rows also name the customer and the assignee. No button
// for a new ticket.

#include "screens/dashboard/components/ticket_list.h"

class AdminTicketsScreen : public TicketListScreen {
    Q_OBJECT
public:
    explicit AdminTicketsScreen(QWidget *parent = nullptr);

protected:
    QCoro::Task<std::optional<nlohmann::ordered_json>> fetchTickets(Tavrel *t,
                                                                   const std::optional<QString> &status) override;
    TicketConversationScreen *conversationFor(const QString &ticketId) override;
};
