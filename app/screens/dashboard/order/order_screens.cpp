#include "screens/dashboard/order/order_screens.h"

#include "screens/dashboard/order/server_order_screen.h"

namespace order_screens {

QWidget *createOrderScreen()
{
    return new ServerOrderScreen;
}

QWidget *createRenewScreen()
{
    return nullptr;
}

} // namespace order_screens
