#include "screens/dashboard/order/order_screens.h"

namespace order_screens {

QWidget *createOrderScreen()
{
    return nullptr;
}

QWidget *createRenewScreen()
{
    return nullptr;
}

} // namespace order_screens
