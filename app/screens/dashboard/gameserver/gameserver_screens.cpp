#include "screens/dashboard/gameserver/gameserver_screens.h"

namespace gameserver_screens {

QWidget *createGameserverProductScreen()
{
    return nullptr;
}

} // namespace gameserver_screens
