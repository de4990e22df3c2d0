/*
 * Returns nullptr for any ticket id, leaving the id unused.
 */
#include "screens/dashboard/admin_ticket_detail_factory.h"

#include <QString>

QWidget *createAdminTicketDetailScreen(const QString &ticketId)
{
    Q_UNUSED(ticketId);
    return nullptr;
}
