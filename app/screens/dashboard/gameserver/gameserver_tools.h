#pragma once
// The game-server tools the product screen opens. They work on the current
// product (Tavrel::productId); nullptr while a tool is not built.

#include <QString>

class QWidget;

namespace gameserver_screens {

QWidget *createFilesScreen(const QString &path = QStringLiteral("/"));
QWidget *createBackupsScreen();
QWidget *createNetworkScreen();
QWidget *createSchedulesScreen();

} // namespace gameserver_screens
