#include "screens/dashboard/order/order_screens.h"

#include "screens/dashboard/order/renew_screen.h"

namespace order_screens {

QWidget *createOrderScreen()
{
    return nullptr;
}

QWidget *createRenewScreen()
{
    return new RenewScreen;
}

} // namespace order_screens
