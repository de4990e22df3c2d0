#pragma once
// The customer's support tickets.
// The only header other areas include; nullptr while a screen is not built.

class QWidget;

namespace tickets_screens {

QWidget *createTicketsScreen();

} // namespace tickets_screens
