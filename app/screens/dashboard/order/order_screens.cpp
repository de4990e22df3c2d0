/*
 * Each call builds a new screen widget: one for ordering, one for renewing.
 */
#include "screens/dashboard/order/order_screens.h"

#include "screens/dashboard/order/renew_screen.h"
#include "screens/dashboard/order/server_order_screen.h"

namespace order_screens {

QWidget *createOrderScreen()
{
    return new ServerOrderScreen;
}

QWidget *createRenewScreen()
{
    return new RenewScreen;
}

} // namespace order_screens
