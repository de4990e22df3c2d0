/*
 * Creates and hosts the root view. The constructor installs the look once and watches the
 * application state. run places the view in the engine view or in a window of its own, makes it
 * the navigator's host, starts the push, deep-link and approval tasks without awaiting them, and
 * then shows the start screen. g_app follows the one instance as a QPointer, so instance() gives
 * null once the instance is destroyed.
 */
#include "my_app.h"

#include "main.h"
#include "platform/platform.h"
#include "screens/destinations.h"
#include "settings.h"
#include "theme/app_theme.h"
#include "ui/navigator.h"

#include "engine/channels.h"
#include "engine/engine_view.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QPointer<MyApp> g_app;
// Set only when a QApplication was there to receive the look, so a later root view tries again if
// the first found none.
bool g_lookInstalled = false;
} // namespace

MyApp::MyApp(QWidget *parent)
    : QWidget(parent), m_appLinks(platform::channel(engine::channels::DeepLinks))
{
    setObjectName(QStringLiteral("myApp"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (!g_lookInstalled)
        installLook();

    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, this, &MyApp::onApplicationStateChanged);
}

void MyApp::installLook()
{
    // German is the only locale; the theme also installs the toolkit's German texts.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        theme::installApplicationLook(*app);
        g_lookInstalled = true;
    }
}

MyApp::~MyApp()
{
    m_deepLinkSubscription.cancel();
    // Only clears the host if it is still this view, so a host set later is left alone.
    if (ui::Navigator::instance().host() == this)
        ui::Navigator::instance().setHost(nullptr);
}

MyApp *MyApp::instance() { return g_app; }

MyApp *MyApp::run()
{
    auto *app = new MyApp;
    g_app = app;
    QWidget *view = platform::engineView();
    if (view) {
        static_cast<engine::EngineView *>(view)->setRootWidget(app);
        view->window()->setWindowTitle(QString::fromUtf8(settings::kAppName));
    } else {
        app->setWindowTitle(QString::fromUtf8(settings::kAppName));
        app->resize(1200, 800);
        app->show();
    }
    // The host must be set before the tasks below and replaceAll, which navigate through it.
    ui::Navigator::instance().setHost(app);

    // Each task runs until its first suspension and then continues on its own; run does not wait
    // for any of them.
    app->loadFirebase();
    app->_initDeepLinks();
    app->_checkPendingStaffLoginApprovalsOnStart();

    ui::Navigator::instance().replaceAll(createScreen(Destination::start));
    return app;
}

QCoro::Task<void> MyApp::_checkPendingStaffLoginApprovalsOnStart()
{
    QPointer<MyApp> self(this);
    // The view may be destroyed while waiting, so the QPointer is checked before it is used again.
    co_await splashNavigationDone().wait(this);
    if (self)
        _checkPendingStaffLoginApprovals();
}

void MyApp::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Runs each time the application becomes active again, not only at start.
    if (state == Qt::ApplicationActive)
        _checkPendingStaffLoginApprovals();
}
