#include "screens/dashboard/gameserver/gameserver_tools.h"

// Tools that are not built yet open nothing.
namespace gameserver_screens {

QWidget *createFilesScreen(const QString &)
{
    return nullptr;
}
QWidget *createBackupsScreen()
{
    return nullptr;
}
QWidget *createNetworkScreen()
{
    return nullptr;
}
QWidget *createSchedulesScreen()
{
    return nullptr;
}

} // namespace gameserver_screens
