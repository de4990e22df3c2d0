#include "application_main.h"

#include "app_delegate.h"
#include "main_window.h"

#include "engine/view_controller.h"

#include <QApplication>

int ApplicationMain(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrel"));
    QApplication::setOrganizationName(QStringLiteral("Tavrel"));
    AppDelegate delegate(&application);
    MainWindow window(engine::ViewController::defaultAppLibraryPath());
    window.show();
    return application.exec();
}
