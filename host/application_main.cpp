#include "application_main.h"

#include "app_delegate.h"
#include "main_window.h"
#include "plugins/deep_link_hub.h"
#include "plugins/plugin_support.h"
#include "plugins/private_files.h"
#include "single_instance.h"

#include "engine/view_controller.h"

#include <QApplication>
#include <QPointer>

void takeLaterStarts(SingleInstance *instance, MainWindow *window, plugins::DeepLinkHub *hub)
{
    QPointer<MainWindow> target(window);
    instance->setAdmission([target](std::function<void(bool)> answer) {
        if (!target) {
            answer(false);
            return;
        }
        target->reopen(std::move(answer));
    });
    QPointer<plugins::DeepLinkHub> links(hub);
    QObject::connect(instance, &SingleInstance::messageReceived, window, [links, target](const QString &received) {
        plugins::bringToFront(target);
        if (links && !received.isEmpty())
            links->deliver(received);
    });
}

int ApplicationMain(int argc, char *argv[])
{
    // Before anything (the toolkit included) makes a file.
    plugins::keepProcessFilesPrivate();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrel"));
    QApplication::setOrganizationName(QStringLiteral("Tavrel"));
    QApplication::setDesktopFileName(QStringLiteral("tavrel"));

    // A start by the browser (a tavrel: link) or a second start from the menu
    // goes to the Tavrel that already runs, before any window exists.
    const QString link = plugins::DeepLinkHub::linkFromArguments(QApplication::arguments());
    SingleInstance instance;
    SingleInstance::Handover handover = instance.handOver(link);
    if (handover == SingleInstance::Handover::nobody && !instance.listen())
        handover = instance.handOver(link);
    if (handover == SingleInstance::Handover::taken)
        return 0;
    if (handover == SingleInstance::Handover::ending) {
        // Started beside it, both would write the store.
        qWarning("Tavrel: the running Tavrel is still finishing; start it again in a moment.");
        return 1;
    }

    plugins::DeepLinkHub *hub = plugins::DeepLinkHub::instance();
    hub->setInitialLink(link);

    AppDelegate delegate(&application);
    MainWindow window(engine::ViewController::defaultAppLibraryPath());
    takeLaterStarts(&instance, &window, hub);
    window.show();
    return application.exec();
}
