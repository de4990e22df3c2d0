/*
 * Builds each tool screen the product screen opens. The file screen starts at the given path, and
 * the other tools take no arguments. Callers own the returned widget.
 */
#include "screens/dashboard/gameserver/gameserver_tools.h"

#include "screens/dashboard/gameserver/gameserver_backups_screen.h"
#include "screens/dashboard/gameserver/gameserver_files_screen.h"
#include "screens/dashboard/gameserver/gameserver_network_screen.h"
#include "screens/dashboard/gameserver/gameserver_schedules_screen.h"

namespace gameserver_screens {

QWidget *createFilesScreen(const QString &path)
{
    return new GameServerFilesScreen(path);
}

QWidget *createBackupsScreen()
{
    return new GameServerBackupsScreen;
}

QWidget *createNetworkScreen()
{
    return new GameServerNetworkScreen;
}

QWidget *createSchedulesScreen()
{
    return new GameServerSchedulesScreen;
}

} // namespace gameserver_screens
