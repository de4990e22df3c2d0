/*
 * Each function builds one staff screen with no parent and returns it to the caller; the detail
 * screen also gets the id of the ticket it shows.
 */
#include "screens/dashboard/staff/staff_screens.h"

#include "screens/dashboard/staff/admin_hosts_screen.h"
#include "screens/dashboard/staff/admin_ticket_detail_screen.h"
#include "screens/dashboard/staff/admin_tickets_screen.h"
#include "screens/dashboard/staff/admin_users_screen.h"

#include <QString>

namespace staff_screens {

QWidget *createAdminTicketsScreen()
{
    return new AdminTicketsScreen;
}

QWidget *createAdminUsersScreen()
{
    return new AdminUsersScreen;
}

QWidget *createAdminHostsScreen()
{
    return new AdminHostsScreen;
}

QWidget *createAdminTicketDetailScreen(const QString &ticketId)
{
    return new AdminTicketDetailScreen(ticketId);
}

} // namespace staff_screens
