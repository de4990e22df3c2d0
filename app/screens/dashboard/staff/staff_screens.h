#pragma once
// The staff screens: ticket desk, user administration, host load.
// The only header other areas include; nullptr while a screen is not built.

class QString;
class QWidget;

namespace staff_screens {

QWidget *createAdminTicketsScreen();
QWidget *createAdminUsersScreen();
QWidget *createAdminHostsScreen();
// The staff view of one ticket (opened from the desk and from push messages).
QWidget *createAdminTicketDetailScreen(const QString &ticketId);

} // namespace staff_screens
