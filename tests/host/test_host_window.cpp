#include "support/wait_bound.h"
#include "host_test_helpers.h"

#include "app_delegate.h"
#include "main_window.h"
#include "plugins/plugins.h"

#include "engine/channels.h"
#include "engine/local_messenger.h"
#include "engine/plugin_registry.h"
#include "engine/view_controller.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>

namespace ch = engine::channels;

namespace {

const QStringList kOrder = {"deep_links", "connectivity", "web_view_window", "file_picker", "file_selector",
                            "firebase_core", "firebase_messaging", "web_auth_session", "google_sign_in", "local_auth",
                            "package_info", "key_value_store", "url_opener", "window_to_front"};

// The method channel each plug-in publishes, in the same order.
const QStringList kChannels = {ch::DeepLinks, ch::Connectivity, ch::WebViewWindow, ch::FilePicker, ch::FileSelector,
                               ch::FirebaseCore, ch::FirebaseMessaging, ch::WebAuthSession, ch::GoogleSignIn, ch::LocalAuth,
                               ch::PackageInfo, ch::KeyValueStore, ch::UrlOpener, ch::WindowToFront};

} // namespace

class TestHostWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void registersTheFourteenPluginsInTheirOrder()
    {
        MainWindow window(QString{});
        engine::ViewController *controller = window.viewController();
        QCOMPARE(controller->registeredPluginNames(), kOrder);
        for (const QString &channel : kChannels)
            QVERIFY2(controller->messenger()->hasMethodHandler(channel), qPrintable(channel));
        QVERIFY(controller->loadError().isEmpty());
        QVERIFY(!controller->entryRan());
    }

    void windowKeepsTheFrameOfItsDescription()
    {
        MainWindow window(QString{});
        // The description gives the top-level window its size.
        QCOMPARE(window.size(), QSize(1280, 800));
        QCOMPARE(window.centralWidget(), window.viewController()->view());
        QCOMPARE(window.minimumSize(), QSize(420, 600));
        QCOMPARE(window.windowTitle(), QStringLiteral("Tavrel"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(1280, 800));
        // The view fills the window.
        QTRY_COMPARE(window.viewController()->view()->size(), window.contentsRect().size());
    }

    void aMissingAppLibraryLeavesTheWindowWorking()
    {
        MainWindow window(QStringLiteral("/nonexistent/libApp.so"));
        QVERIFY(!window.viewController()->loadError().isEmpty());
        QCOMPARE(window.viewController()->registeredPluginNames().size(), 14);
    }

    void aPluginLeftOutFailsOnlyItsOwnChannel_data()
    {
        QTest::addColumn<int>("leftOut");
        for (int i = 0; i < kOrder.size(); ++i)
            QTest::newRow(qPrintable(kOrder.at(i))) << i;
    }

    void aPluginLeftOutFailsOnlyItsOwnChannel()
    {
        QFETCH(int, leftOut);
        engine::LocalMessenger messenger;
        QWidget view;
        engine::BasicPluginRegistry registry(&messenger, &view);
        std::vector<plugins::PluginEntry> entries;
        for (const plugins::PluginEntry &entry : plugins::all()) {
            if (QString::fromLatin1(entry.name) != kOrder.at(leftOut))
                entries.push_back(entry);
        }
        plugins::registerPlugins(&registry, entries);

        QStringList expectedNames = kOrder;
        expectedNames.removeAt(leftOut);
        QCOMPARE(registry.registeredPluginNames(), expectedNames);
        for (int i = 0; i < kChannels.size(); ++i)
            QCOMPARE(messenger.hasMethodHandler(kChannels.at(i)), i != leftOut);

        // Without the key-value store nothing is kept; with it, the others still answer.
        const auto stored = hosttest::invoke(&messenger, ch::KeyValueStore, "getAll");
        QCOMPARE(stored.notImplemented(), kOrder.at(leftOut) == QLatin1String("key_value_store"));
        const auto info = hosttest::invoke(&messenger, ch::PackageInfo, "getAll");
        QCOMPARE(info.notImplemented(), kOrder.at(leftOut) == QLatin1String("package_info"));
        if (info.ok())
            QCOMPARE(info.value.toMap().value("appName").toString(), QStringLiteral("Tavrel"));
    }

    void appWidgetsGoBeforeTheMessenger()
    {
        // App's screens hold channel subscriptions and cancel them as they go.
        auto *window = new MainWindow(QString{});
        engine::LocalMessenger *messenger = window->viewController()->messenger();
        int cancels = 0;
        messenger->setStreamHandler("test/events", {[](const QVariant &, engine::EventSink) {}, [&] { ++cancels; }});
        struct Screen : QWidget {
            engine::EventSubscription subscription;
        };
        auto *screen = new Screen;
        screen->subscription = engine::EventSubscription(messenger, "test/events", [](const QVariant &) {});
        window->viewController()->view()->setRootWidget(screen);
        QPointer<QWidget> view = window->viewController()->view();
        delete window;
        QVERIFY(!view);
        QCOMPARE(cancels, 1);
    }

    // Closing the window, by its button or Ctrl+Q: it goes at once; with App
    // listening, the process ends only once App has finished what the user
    // started (App is asked once, whatever the user does meanwhile). Ctrl+Q
    // also works with a drop-down list, a menu or the file dialog open; the
    // dialog answers as cancelled. A later start while App finishes brings
    // the window back, and the process goes on until it is closed again.
    void delegateEndsTheProcessWhenTheLastWindowCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("appListens");
        QTest::addColumn<QString>("open"); // what has the keyboard when the user closes
        QTest::newRow("close, no App: ends at once") << "close" << false << "";
        QTest::newRow("close, App finishing: ends after its answer") << "close" << true << "";
        QTest::newRow("Ctrl+Q, no App: ends at once") << "ctrlQ" << false << "";
        QTest::newRow("Ctrl+Q, App finishing: ends after its answer") << "ctrlQ" << true << "";
        QTest::newRow("Ctrl+Q twice, App finishing: asked once") << "ctrlQTwice" << true << "";
        QTest::newRow("Ctrl+Q in an open drop-down list, App finishing") << "ctrlQ" << true << "dropdown";
        QTest::newRow("Ctrl+Q in an open menu, App finishing") << "ctrlQ" << true << "menu";
        QTest::newRow("Ctrl+Q in the file dialog, App finishing") << "ctrlQ" << true << "fileDialog";
        QTest::newRow("Ctrl+Q in an open drop-down list, no App") << "ctrlQ" << false << "dropdown";
        QTest::newRow("close, a later start while App finishes: back, ends after the second close")
            << "closeReopen" << true << "";
    }
    void delegateEndsTheProcessWhenTheLastWindowCloses()
    {
        QFETCH(QString, how);
        QFETCH(bool, appListens);
        QFETCH(QString, open);
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        AppDelegate delegate(app);
        QVERIFY(delegate.applicationShouldTerminateAfterLastWindowClosed());
        QVERIFY(delegate.applicationSupportsSecureRestorableState());
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());

        // Owned here: the window owns App's view and the messenger, which
        // must outlive the close.
        auto window = std::make_unique<MainWindow>(QString{});
        int asked = 0;
        engine::ReplyFn appAnswer;
        if (appListens) {
            window->viewController()->messenger()->setMethodHandler(
                ch::Lifecycle, [&](const engine::MethodCall &call, engine::ReplyFn reply) {
                    if (call.method == ch::RequestAppExit) {
                        ++asked;
                        appAnswer = std::move(reply);
                    } else if (call.method == ch::CancelAppExit) {
                        // As App does while its writes are awaited.
                        if (appAnswer)
                            std::exchange(appAnswer, nullptr)(engine::MethodResult::success(false));
                        reply(engine::MethodResult::success(true));
                    }
                });
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QSignalSpy lastClosed(app, &QGuiApplication::lastWindowClosed);
        QSignalSpy aboutToQuit(app, &QCoreApplication::aboutToQuit);
        bool goneBeforeTheAnswer = false;
        int askedAtTheAnswer = -1;
        bool cameBack = false;
        MainWindow *w = window.get();
        // Opened in the window; the keys go where the keyboard then is.
        QPointer<QWidget> opened;
        auto pickerAnswers = std::make_shared<int>(0);
        if (open == QLatin1String("dropdown")) {
            auto *combo = new QComboBox(w->viewController()->view());
            combo->addItems({QStringLiteral("Falkenstein"), QStringLiteral("Nürnberg")});
            combo->show();
            combo->showPopup();
        } else if (open == QLatin1String("menu")) {
            auto *menu = new QMenu(w);
            menu->addAction(QStringLiteral("Kopieren"));
            menu->popup(w->mapToGlobal(QPoint(40, 40)));
        } else if (open == QLatin1String("fileDialog")) {
            w->viewController()->messenger()->invokeMethod(ch::FilePicker, {QStringLiteral("pickFiles"), {}},
                                                           [pickerAnswers](const engine::MethodResult &) { ++*pickerAnswers; });
        }
        QTimer keys;
        keys.setInterval(10);
        connect(&keys, &QTimer::timeout, w, [&, w] {
            QWidget *target = w;
            if (open == QLatin1String("dropdown") || open == QLatin1String("menu")) {
                target = QApplication::activePopupWidget();
            } else if (open == QLatin1String("fileDialog")) {
                auto *dialog = w->findChild<QFileDialog *>();
                target = dialog && dialog->isVisible() && QApplication::activeWindow() == dialog
                             ? QApplication::focusWidget()
                             : nullptr;
            }
            if (!target || !target->isVisible())
                return; // not up yet
            keys.stop();
            opened = open.isEmpty() ? nullptr : target->window();
            if (how == QLatin1String("close") || how == QLatin1String("closeReopen")) {
                w->close();
            } else {
                QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
                if (how == QLatin1String("ctrlQTwice"))
                    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
            }
            if (!appListens)
                return;
            // App takes its time; the loop goes on meanwhile. (Goes with
            // the window, should the row end early.)
            auto answerTheExit = [&, w] {
                QTimer::singleShot(300, w, [&, w] {
                    goneBeforeTheAnswer = !w->isVisible() && w->isClosing();
                    askedAtTheAnswer = asked;
                    if (appAnswer)
                        appAnswer(engine::MethodResult::success(true));
                });
            };
            if (how != QLatin1String("closeReopen")) {
                answerTheExit();
                return;
            }
            QTimer::singleShot(300, w, [&, w, answerTheExit] {
                w->reopen([&, w, answerTheExit](bool shown) {
                    cameBack = shown && w->isVisible() && !w->isClosing();
                    // Still running a moment later, it ends only by a close.
                    QTimer::singleShot(300, w, [w, answerTheExit] {
                        w->close();
                        answerTheExit();
                    });
                });
            });
        });
        QTimer::singleShot(50, &keys, qOverload<>(&QTimer::start));
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, app, [] { QCoreApplication::exit(99); });
        guard.start(testing::kWaitMs);
        // The application's own loop, as the process runs it.
        const int code = QApplication::exec();
        QCOMPARE(code, 0);
        const int closes = how == QLatin1String("closeReopen") ? 2 : 1;
        QCOMPARE(lastClosed.count(), closes);
        QCOMPARE(aboutToQuit.count(), 1);
        QVERIFY(!window->isVisible());
        if (appListens) {
            QVERIFY(goneBeforeTheAnswer);
            QCOMPARE(askedAtTheAnswer, closes);
        }
        QCOMPARE(cameBack, how == QLatin1String("closeReopen"));
        // What was open went with the window, the file dialog by its cancel.
        QVERIFY(!opened || !opened->isVisible());
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(*pickerAnswers, open == QLatin1String("fileDialog") ? 1 : 0);
    }

    // On a screen with room the window keeps its described frame; on a
    // smaller one (or at a large scale factor) it fits the available area,
    // its minimum size included, and with a window manager's title bar and
    // borders the window fits with them.
    void windowFitsTheAvailableScreenArea_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("margins");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("minimum");
        const QRect described(200, 120, 1280, 800);
        const QSize minimum(420, 600);
        const QMargins none;
        const QMargins titleBar(1, 20, 1, 1);
        QTest::newRow("room: as described") << QRect(0, 0, 1600, 1000) << none << described << minimum;
        QTest::newRow("1600x1000 at scale 2 (800x500)") << QRect(0, 0, 800, 500) << none << QRect(0, 0, 800, 500)
                                                         << QSize(420, 500);
        QTest::newRow("1366x768 below a panel") << QRect(0, 27, 1366, 741) << none << QRect(86, 27, 1280, 741)
                                                << minimum;
        QTest::newRow("screen right of another") << QRect(1600, 0, 1024, 768) << none << QRect(1600, 0, 1024, 768)
                                                 << minimum;
        QTest::newRow("tall and narrow") << QRect(0, 0, 400, 1200) << none << QRect(0, 120, 400, 800)
                                         << QSize(400, 600);
        QTest::newRow("1400x900 with a title bar: moved up and left") << QRect(0, 0, 1400, 900) << titleBar
                                                                       << QRect(119, 99, 1280, 800) << minimum;
        QTest::newRow("1400x900 at scale 2 (700x450) with a title bar")
            << QRect(0, 0, 700, 450) << titleBar << QRect(1, 20, 698, 429) << QSize(420, 429);
    }
    void windowFitsTheAvailableScreenArea()
    {
        QFETCH(QRect, available);
        QFETCH(QMargins, margins);
        QFETCH(QRect, frame);
        QFETCH(QSize, minimum);
        const MainWindow::Fit fit =
            MainWindow::fitted(QRect(200, 120, 1280, 800), QSize(420, 600), available, margins);
        QCOMPARE(fit.frame, frame);
        QCOMPARE(fit.minimum, minimum);
        QVERIFY(available.contains(fit.frame.marginsAdded(margins)));
    }
};

// The offscreen platform's own screen is 800 high: the described frame gets
// a screen with room for it, as on the desktops it is made for.
int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1600, "height": 1000}]})") < 0)
        return 1;
    file.close();
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestHostWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_host_window.moc"
