#pragma once
// The signed-in customer's support tickets, titled "Meine Tickets": the
// shared ticket list with one line per row, and the floating "+" that opens
// the creation form.

#include "screens/dashboard/components/ticket_list.h"

namespace ui {
class FloatingAddButton;
}

class TicketsScreen : public TicketListScreen {
    Q_OBJECT
public:
    explicit TicketsScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _createTicket();

    // For tests.
    ui::FloatingAddButton *addButton() const { return m_add; }

protected:
    QCoro::Task<std::optional<nlohmann::ordered_json>> fetchTickets(Tavrel *t,
                                                                   const std::optional<QString> &status) override;
    TicketConversationScreen *conversationFor(const QString &ticketId) override;

private:
    ui::FloatingAddButton *m_add;
};
