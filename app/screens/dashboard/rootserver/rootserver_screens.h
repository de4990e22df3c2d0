#pragma once
// The root-server screen and its tools.
// The only header other areas include; nullptr while a screen is not built.

class QWidget;

namespace rootserver_screens {

QWidget *createKvmProductScreen();

} // namespace rootserver_screens
