#include "application_main.h"

#include "app_delegate.h"
#include "main_window.h"
#include "plugins/deep_link_hub.h"
#include "plugins/plugin_support.h"
#include "single_instance.h"

#include "engine/view_controller.h"

#include <QApplication>

int ApplicationMain(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrel"));
    QApplication::setOrganizationName(QStringLiteral("Tavrel"));
    QApplication::setDesktopFileName(QStringLiteral("tavrel"));

    // A start by the browser (a tavrel: link) or a second start from the menu
    // goes to the Tavrel that already runs, before any window exists.
    const QString link = plugins::DeepLinkHub::linkFromArguments(QApplication::arguments());
    SingleInstance instance;
    if (instance.forwardToRunning(link))
        return 0;
    if (!instance.listen() && instance.forwardToRunning(link))
        return 0;

    plugins::DeepLinkHub *hub = plugins::DeepLinkHub::instance();
    hub->setInitialLink(link);

    AppDelegate delegate(&application);
    MainWindow window(engine::ViewController::defaultAppLibraryPath());
    QObject::connect(&instance, &SingleInstance::messageReceived, &window, [hub, &window](const QString &received) {
        // Closed by the user, it only finishes what was started.
        if (window.isClosing())
            return;
        plugins::bringToFront(&window);
        if (!received.isEmpty())
            hub->deliver(received);
    });
    window.show();
    return application.exec();
}
