#include "screens/dashboard/staff/staff_screens.h"

#include <QString>

namespace staff_screens {

QWidget *createAdminTicketsScreen()
{
    return nullptr;
}

QWidget *createAdminUsersScreen()
{
    return nullptr;
}

QWidget *createAdminHostsScreen()
{
    return nullptr;
}

QWidget *createAdminTicketDetailScreen(const QString &ticketId)
{
    Q_UNUSED(ticketId);
    return nullptr;
}

} // namespace staff_screens
