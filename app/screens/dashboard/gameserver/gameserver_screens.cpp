/*
 * Builds the game-server product screen for callers outside this area.
 */
#include "screens/dashboard/gameserver/gameserver_screens.h"

#include "screens/dashboard/gameserver/product_gameserver_screen.h"

namespace gameserver_screens {

QWidget *createGameserverProductScreen()
{
    return new ProductGameserverScreen;
}

} // namespace gameserver_screens
