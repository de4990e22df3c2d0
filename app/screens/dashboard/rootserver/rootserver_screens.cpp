#include "screens/dashboard/rootserver/rootserver_screens.h"

namespace rootserver_screens {

QWidget *createKvmProductScreen()
{
    return nullptr;
}

} // namespace rootserver_screens
