#pragma once
// The game-server screen and its tools.
// The only header other areas include; nullptr while a screen is not built.

class QWidget;

namespace gameserver_screens {

QWidget *createGameserverProductScreen();

} // namespace gameserver_screens
