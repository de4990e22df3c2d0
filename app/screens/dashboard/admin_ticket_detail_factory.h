#pragma once
// What push handling opens for a new ticket: the staff view of that ticket.

class QString;
class QWidget;

// nullptr while the staff ticket view is not part of the build; the caller
// then opens nothing.
QWidget *createAdminTicketDetailScreen(const QString &ticketId);
