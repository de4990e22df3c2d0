/*
 * Staff ticket desk: the shared ticket list, set up with people shown, fills its rows from the
 * admin ticket query and opens each ticket in the staff conversation screen.
 */
#include "screens/dashboard/staff/admin_tickets_screen.h"

#include "main.h"
#include "screens/dashboard/staff/admin_ticket_detail_screen.h"
#include "tavrel.h"

AdminTicketsScreen::AdminTicketsScreen(QWidget *parent)
    : TicketListScreen(Setup{.title = QStringLiteral("Tickets"), .name = QStringLiteral("adminTicket"), .people = true},
                       parent)
{
    setObjectName(QStringLiteral("adminTicketsScreen"));
    start();
}

QCoro::Task<std::optional<nlohmann::ordered_json>> AdminTicketsScreen::fetchTickets(
    Tavrel *t, const std::optional<QString> &status)
{
    // The status filter goes on unchanged, so an empty optional asks for every status.
    return t->getAdminTickets(status);
}

TicketConversationScreen *AdminTicketsScreen::conversationFor(const QString &ticketId)
{
    // Each tap builds a new screen without a parent and hands it to the caller.
    return new AdminTicketDetailScreen(ticketId);
}
