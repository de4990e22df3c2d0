#pragma once
// Ordering and renewing products.
// The only header other areas include; nullptr while a screen is not built.

class QWidget;

namespace order_screens {

QWidget *createOrderScreen();
QWidget *createRenewScreen();

} // namespace order_screens
