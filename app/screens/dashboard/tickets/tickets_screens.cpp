#include "screens/dashboard/tickets/tickets_screens.h"

namespace tickets_screens {

QWidget *createTicketsScreen()
{
    return nullptr;
}

} // namespace tickets_screens
