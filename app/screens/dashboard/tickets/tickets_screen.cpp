/*
 * The customer's ticket list on the shared list screen, with a floating button that opens the
 * creation form. The setup reserves room under the last row so the button does not cover it. The
 * subclass supplies the ticket fetch and the detail screen to open.
 */
#include "screens/dashboard/tickets/tickets_screen.h"

#include "main.h"
#include "screens/dashboard/tickets/ticket_create_screen.h"
#include "screens/dashboard/tickets/ticket_detail_screen.h"
#include "tavrel.h"
#include "ui/controls.h"

TicketsScreen::TicketsScreen(QWidget *parent)
    : TicketListScreen(Setup{.title = QStringLiteral("Meine Tickets"),
                             .name = QStringLiteral("ticket"),
                             .people = false,
                             // Room below the last row for the floating button.
                             .bottomRoom = ui::FloatingAddButton::kSize + ui::FloatingAddButton::kMargin},
                       parent)
{
    setObjectName(QStringLiteral("ticketsScreen"));
    m_add = new ui::FloatingAddButton(this, QStringLiteral("Neues Ticket"));
    connect(m_add, &QPushButton::clicked, this, [this] { _createTicket(); });
    // start runs after the button exists, so the list's first load happens with the screen fully
    // built.
    start();
}

QCoro::Task<void> TicketsScreen::_createTicket()
{
    auto *create = new TicketCreateScreen;
    // If a ticket is created after the form was left, this handler reloads the list if it is still
    // open.
    create->setCreatedLater(reloadIfOpen());
    co_await openAndReload(create);
}

QCoro::Task<std::optional<nlohmann::ordered_json>> TicketsScreen::fetchTickets(Tavrel *t,
                                                                              const std::optional<QString> &status)
{
    return t->getTickets(status);
}

TicketConversationScreen *TicketsScreen::conversationFor(const QString &ticketId)
{
    return new TicketDetailScreen(ticketId);
}
