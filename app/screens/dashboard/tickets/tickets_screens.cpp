/*
 * Returns a new, parentless tickets screen to the caller.
 */
#include "screens/dashboard/tickets/tickets_screens.h"

#include "screens/dashboard/tickets/tickets_screen.h"

namespace tickets_screens {

QWidget *createTicketsScreen()
{
    return new TicketsScreen;
}

} // namespace tickets_screens
