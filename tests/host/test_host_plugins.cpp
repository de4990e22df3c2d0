#include "support/wait_bound.h"
#include "host_test_helpers.h"
#include "loopback_http.h"
#include "support/fake_backend.h"

#include "plugins/connectivity.h"
#include "plugins/deep_link_hub.h"
#include "plugins/deep_links.h"
#include "plugins/file_picker.h"
#include "plugins/file_selector.h"
#include "plugins/firebase_core.h"
#include "plugins/firebase_messaging.h"
#include "plugins/key_value_store.h"
#include "plugins/local_auth.h"
#include "plugins/package_info.h"
#include "plugins/private_files.h"
#include "plugins/url_opener.h"
#include "plugins/web_view_window.h"
#include "plugins/window_to_front.h"

#include "engine/channels.h"
#include "engine/local_messenger.h"

#include "settings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace ch = engine::channels;
using engine::MethodResult;
using hosttest::invoke;

namespace {
QString modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? QString::number(st.st_mode & 07777, 8) : QString();
}
} // namespace

class TestHostPlugins : public QObject {
    Q_OBJECT

    // As the user does it: the name into the dialog's field, then Enter.
    static void typeAndAccept(QFileDialog *dialog, const QString &path)
    {
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(field);
        field->setText(path);
        QTest::keyClick(field, Qt::Key_Return);
    }

private slots:
    void urlOpenerOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://portal.tavrel.example/tickets" << true;
        QTest::newRow("http with query") << "http://example.org/pay?id=1&x=%20" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://EXAMPLE.ORG/" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("mailto") << "mailto:support@example.org" << false;
        QTest::newRow("own scheme") << "tavrel://topup" << false;
        QTest::newRow("ftp") << "ftp://example.org/file" << false;
        QTest::newRow("no scheme") << "example.org" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("user info that reads as the portal") << "https://portal.tavrel.example@evil.example/" << false;
        QTest::newRow("user and password") << "https://kunde:geheim@portal.tavrel.example/" << false;
        QTest::newRow("empty") << "" << false;
    }

    void urlOpenerOpensOnlyWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        engine::LocalMessenger messenger;
        QList<QUrl> opened;
        plugins::UrlOpenerPlugin plugin(&messenger, [&](const QUrl &url) {
            opened << url;
            return true;
        });
        const QVariantMap args{{"url", address}, {"mode", "externalApplication"}};
        const auto can = invoke(&messenger, ch::UrlOpener, "canLaunch", args);
        QVERIFY(can.ok());
        QCOMPARE(can.value.toBool(), opens);
        const auto launched = invoke(&messenger, ch::UrlOpener, "launch", args);
        QVERIFY(launched.ok());
        QCOMPARE(launched.value.toBool(), opens);
        QCOMPARE(opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(opened.first(), QUrl(address));
    }

    void urlOpenerReportsWhenTheSystemRefuses()
    {
        engine::LocalMessenger messenger;
        plugins::UrlOpenerPlugin plugin(&messenger, [](const QUrl &) { return false; });
        const auto launched = invoke(&messenger, ch::UrlOpener, "launch", QVariantMap{{"url", "https://example.org"}, {"mode", "inAppWebView"}});
        QVERIFY(launched.ok());
        QCOMPARE(launched.value.toBool(), false);
    }

    void keyValueStoreKeepsTextAcrossInstances()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("store/key_value_store.ini");
        const QString json = QStringLiteral(R"({"accessToken":"","name":"Jörg, \"der\" Admin","list":[1,2],"x":"a=b;c"})");
        {
            engine::LocalMessenger messenger;
            plugins::KeyValueStorePlugin store(&messenger, path);
            QCOMPARE(store.filePath(), path);
            QVERIFY(invoke(&messenger, ch::KeyValueStore, "setString", QVariantMap{{"key", "tavrel"}, {"value", json}}).ok());
            QVERIFY(invoke(&messenger, ch::KeyValueStore, "setString", QVariantMap{{"key", "other"}, {"value", "1"}}).ok());
            QVERIFY(invoke(&messenger, ch::KeyValueStore, "remove", QVariantMap{{"key", "other"}}).ok());
            const auto missing = invoke(&messenger, ch::KeyValueStore, "getString", QVariantMap{{"key", "nothing"}});
            QVERIFY(missing.ok());
            QVERIFY(!missing.value.isValid());
            QCOMPARE(invoke(&messenger, ch::KeyValueStore, "setString", QVariantMap{{"key", ""}, {"value", "x"}}).errorCode,
                     QStringLiteral("invalid_key"));
        }
        engine::LocalMessenger messenger;
        plugins::KeyValueStorePlugin store(&messenger, path);
        const auto value = invoke(&messenger, ch::KeyValueStore, "getString", QVariantMap{{"key", "tavrel"}});
        QVERIFY(value.ok());
        QCOMPARE(value.value.toString(), json);
        const auto all = invoke(&messenger, ch::KeyValueStore, "getAll");
        QCOMPARE(all.value.toMap(), (QVariantMap{{"tavrel", json}}));
    }

    void keyValueStoreClearLeavesOtherSettingsAlone()
    {
        QTemporaryDir dir;
        QSettings neighbour(dir.filePath("neighbour.ini"), QSettings::IniFormat);
        neighbour.setValue("tavrel", "keep me");
        neighbour.sync();

        engine::LocalMessenger messenger;
        plugins::KeyValueStorePlugin store(&messenger, dir.filePath("key_value_store.ini"));
        QVERIFY(invoke(&messenger, ch::KeyValueStore, "setString", QVariantMap{{"key", "tavrel"}, {"value", "{}"}}).ok());
        QVERIFY(invoke(&messenger, ch::KeyValueStore, "clear").ok());
        QCOMPARE(invoke(&messenger, ch::KeyValueStore, "getAll").value.toMap(), QVariantMap());

        QSettings reread(dir.filePath("neighbour.ini"), QSettings::IniFormat);
        QCOMPARE(reread.value("tavrel").toString(), QStringLiteral("keep me"));
    }

    void keyValueStoreDefaultsToAFileOfItsOwn()
    {
        QStandardPaths::setTestModeEnabled(true);
        const QString path = plugins::KeyValueStorePlugin::defaultFilePath();
        QVERIFY(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
        QVERIFY(path.endsWith("/key_value_store.ini"));
    }

    void connectivityIsTrueWhenAnyProbeAnswersWithAnyStatus()
    {
        LoopbackHttp silent;
        silent.silent = true;
        LoopbackHttp notFound;
        notFound.status = 404;
        engine::LocalMessenger messenger;
        plugins::ConnectivityPlugin plugin(&messenger, {silent.url(), notFound.url("/probe")}, 5000);
        QElapsedTimer clock;
        clock.start();
        const auto result = invoke(&messenger, ch::Connectivity, "hasInternetAccess");
        QVERIFY(result.ok());
        QCOMPARE(result.value.toBool(), true);
        QVERIFY(clock.elapsed() < 4000); // did not wait for the silent one
        QCOMPARE(notFound.requests.size(), 1);
        QCOMPARE(notFound.requests.first().method, QByteArray("HEAD"));
    }

    void connectivityIsFalseWhenNoProbeAnswersInTime()
    {
        LoopbackHttp silent;
        silent.silent = true;
        const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(testing::deadPort());
        engine::LocalMessenger messenger;
        plugins::ConnectivityPlugin plugin(&messenger, {silent.url(), refused}, 200);
        QElapsedTimer clock;
        clock.start();
        const auto result = invoke(&messenger, ch::Connectivity, "hasInternetAccess");
        QVERIFY(result.ok());
        QCOMPARE(result.value.toBool(), false);
        QVERIFY(clock.elapsed() < 3000);

        plugins::ConnectivityPlugin none(&messenger, {}, 200);
        QCOMPARE(invoke(&messenger, ch::Connectivity, "hasInternetAccess").value.toBool(), false);
    }

    void connectivityReportsAKindOfNetwork()
    {
        engine::LocalMessenger messenger;
        plugins::ConnectivityPlugin plugin(&messenger, {}, 200);
        const auto result = invoke(&messenger, ch::Connectivity, "checkConnectivity");
        QVERIFY(result.ok());
        const QStringList kinds = result.value.toStringList();
        QCOMPARE(kinds.size(), 1);
        QVERIFY(QStringList({"wifi", "ethernet", "mobile", "other", "none"}).contains(kinds.first()));
    }

    void packageInformationComesFromTheBuild()
    {
        engine::LocalMessenger messenger;
        plugins::PackageInfoPlugin plugin(&messenger);
        const QVariantMap info = invoke(&messenger, ch::PackageInfo, "getAll").value.toMap();
        QCOMPARE(info.value("appName").toString(), QStringLiteral("Tavrel"));
        QCOMPARE(info.value("version").toString(), QString::fromUtf8(settings::kAppVersion));
        QCOMPARE(info.value("packageName").toString(), QString::fromUtf8(settings::kPackageId));
        QCOMPARE(info.value("buildNumber").toString(), QString::fromUtf8(settings::kBuildNumber));
    }

    void localAuthenticationIsUnavailable()
    {
        engine::LocalMessenger messenger;
        plugins::LocalAuthPlugin plugin(&messenger);
        QCOMPARE(invoke(&messenger, ch::LocalAuth, "isDeviceSupported").value, QVariant(false));
        QCOMPARE(invoke(&messenger, ch::LocalAuth, "canCheckBiometrics").value, QVariant(false));
        const auto result = invoke(&messenger, ch::LocalAuth, "authenticate", QVariantMap{{"localizedReason", "Authentifizierung für Tavrel"}});
        QVERIFY(!result.ok());
        QCOMPARE(result.errorCode, QStringLiteral("NotAvailable"));
    }

    void firebaseCoreInitialisesAsTheOptionsAllow()
    {
        engine::LocalMessenger messenger;
        plugins::FirebaseCorePlugin plugin(&messenger);
        QCOMPARE(invoke(&messenger, ch::FirebaseCore, "initializeCore").errorCode, QStringLiteral("no-app"));
        const QVariantMap empty{{"apiKey", ""}, {"appId", "1:2:web:3"}, {"messagingSenderId", "2"}, {"projectId", "p"}};
        QCOMPARE(invoke(&messenger, ch::FirebaseCore, "initializeCore", QVariantMap{{"options", empty}}).errorCode,
                 QStringLiteral("invalid-options"));
        QVERIFY(!plugin.initialised());
        QVariantMap full = empty;
        full["apiKey"] = "key";
        QVERIFY(invoke(&messenger, ch::FirebaseCore, "initializeCore", QVariantMap{{"options", full}}).ok());
        // The background handler's call without options finds the app now.
        QVERIFY(invoke(&messenger, ch::FirebaseCore, "initializeCore").ok());
    }

    void messagingHasNoTokenAndStaysSilent()
    {
        engine::LocalMessenger messenger;
        plugins::FirebaseMessagingPlugin plugin(&messenger);
        const auto permission = invoke(&messenger, ch::FirebaseMessaging, "requestPermission",
                                       QVariantMap{{"alert", true}, {"badge", true}, {"sound", true}});
        QCOMPARE(permission.value.toMap().value("authorizationStatus").toString(), QStringLiteral("denied"));
        const auto token = invoke(&messenger, ch::FirebaseMessaging, "getToken");
        QVERIFY(token.ok() && !token.value.isValid());
        const auto initial = invoke(&messenger, ch::FirebaseMessaging, "getInitialMessage");
        QVERIFY(initial.ok() && !initial.value.isValid());
        QVERIFY(invoke(&messenger, ch::FirebaseMessaging, "subscribeToTopic", QVariantMap{{"topic", "news"}}).value.toBool());
        QVERIFY(invoke(&messenger, ch::FirebaseMessaging, "unsubscribeFromTopic", QVariantMap{{"topic", "discount"}}).value.toBool());
        QCOMPARE(invoke(&messenger, ch::FirebaseMessaging, "subscribeToTopic", QVariantMap{{"topic", "a b"}}).errorCode,
                 QStringLiteral("invalid-argument"));
        int events = 0;
        engine::EventSubscription foreground(&messenger, ch::FirebaseMessagingForeground, [&](const QVariant &) { ++events; });
        engine::EventSubscription opened(&messenger, ch::FirebaseMessagingOpened, [&](const QVariant &) { ++events; });
        QVERIFY(foreground.isActive() && opened.isActive());
        QTest::qWait(20); // no token: no message ever arrives
        QCOMPARE(events, 0);
    }

    void messagingCallsTheRegisteredBackgroundEntry()
    {
        engine::LocalMessenger messenger;
        plugins::FirebaseMessagingPlugin plugin(&messenger);
        const QVariantMap message{{"data", QVariantMap{{"type", "new_ticket"}}}};
        QVERIFY(!plugin.deliverBackgroundMessage(message));
        QCOMPARE(invoke(&messenger, ch::FirebaseMessaging, "registerBackgroundHandler").errorCode,
                 QStringLiteral("invalid-argument"));

        QList<engine::MethodCall> received;
        messenger.setMethodHandler("app/background", [&](const engine::MethodCall &call, engine::ReplyFn reply) {
            received << call;
            reply(engine::MethodResult::success(true));
        });
        QVERIFY(invoke(&messenger, ch::FirebaseMessaging, "registerBackgroundHandler",
                       QVariantMap{{"channel", "app/background"}, {"method", "onBackgroundMessage"}})
                    .ok());
        QVERIFY(plugin.deliverBackgroundMessage(message));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().method, QStringLiteral("onBackgroundMessage"));
        QCOMPARE(received.first().arguments.toMap().value("message").toMap(), message);
    }

    void webViewWindowIsUnavailable()
    {
        engine::LocalMessenger messenger;
        plugins::WebViewWindowPlugin plugin(&messenger);
        QCOMPARE(invoke(&messenger, ch::WebViewWindow, "create", QVariantMap{{"url", "https://example.org"}}).errorCode,
                 QStringLiteral("unavailable"));
    }

    void windowToFrontActivatesTheViewsWindow_data()
    {
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<bool>("dialogOpen");
        QTest::newRow("minimized") << true << false;
        // The window comes up, and its open file dialog above it, as that
        // one blocks it.
        QTest::newRow("file dialog open over it") << false << true;
    }
    void windowToFrontActivatesTheViewsWindow()
    {
        QFETCH(bool, minimized);
        QFETCH(bool, dialogOpen);
        engine::LocalMessenger messenger;
        QWidget window;
        auto *view = new QWidget(&window);
        window.resize(400, 300);
        if (minimized)
            window.showMinimized();
        else
            window.show();
        QPointer<QFileDialog> dialog;
        if (dialogOpen) {
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            dialog = new QFileDialog(&window);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            // Something else took the front meanwhile.
            QWidget other;
            other.show();
            other.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &other);
            other.hide();
        }
        plugins::WindowToFrontPlugin plugin(&messenger, view);
        const auto result = invoke(&messenger, ch::WindowToFront, "activate");
        QVERIFY(result.ok());
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        if (dialogOpen) {
            QTRY_COMPARE(QApplication::activeWindow(), dialog.data());
            QVERIFY(dialog->isVisible());
            delete dialog.data();
        }

        plugins::WindowToFrontPlugin without(&messenger, nullptr);
        QCOMPARE(invoke(&messenger, ch::WindowToFront, "activate").errorCode, QStringLiteral("no_window"));
    }

    void deepLinksDeliverTheInitialLinkAndLaterOnes()
    {
        engine::LocalMessenger messenger;
        plugins::DeepLinkHub hub;
        plugins::DeepLinksPlugin plugin(&messenger, &hub);
        const auto none = invoke(&messenger, ch::DeepLinks, "getInitialLink");
        QVERIFY(none.ok() && !none.value.isValid());
        hub.setInitialLink("tavrel://register?ref=abc");
        QCOMPARE(invoke(&messenger, ch::DeepLinks, "getInitialLink").value.toString(), QStringLiteral("tavrel://register?ref=abc"));

        // Handed over before App listened: kept for its first listener.
        hub.deliver("tavrel://topup");
        QStringList received;
        engine::EventSubscription links(&messenger, ch::DeepLinkEvents, [&](const QVariant &v) { received << v.toString(); });
        QTRY_COMPARE(received, QStringList{"tavrel://topup"});
        hub.deliver("tavrel://register?ref=b");
        QTRY_COMPARE(received, (QStringList{"tavrel://topup", "tavrel://register?ref=b"}));
    }

    void deepLinkArgumentsAreRecognised_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("link");
        QTest::newRow("none") << QStringList{"Tavrel"} << "";
        QTest::newRow("link") << QStringList{"Tavrel", "tavrel://topup"} << "tavrel://topup";
        QTest::newRow("upper-case scheme") << QStringList{"Tavrel", "TAVREL://register?ref=x"} << "TAVREL://register?ref=x";
        QTest::newRow("after an option") << QStringList{"Tavrel", "--foo", "tavrel:topup"} << "tavrel:topup";
        QTest::newRow("other scheme") << QStringList{"Tavrel", "https://example.org"} << "";
        QTest::newRow("program itself") << QStringList{"tavrel://x"} << "";
    }

    void deepLinkArgumentsAreRecognised()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, link);
        QCOMPARE(plugins::DeepLinkHub::linkFromArguments(arguments), link);
    }

    void fileSelectorAnswersWhenItsDialogFinishes()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("avatar.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        engine::LocalMessenger messenger;
        QWidget window;
        plugins::FileSelectorPlugin plugin(&messenger, &window);

        std::optional<MethodResult> answer;
        engine::MethodChannel(&messenger, ch::FileSelector)
            .invoke("openFile", QVariantMap{{"label", "Bilder"}, {"extensions", QStringList{"png", ".jpg"}}},
                    [&](MethodResult r) { answer = r; });
        QTRY_VERIFY(plugin.openDialog());
        QFileDialog *dialog = plugin.openDialog();
        QCOMPARE(dialog->nameFilters(), QStringList{"Bilder (*.png *.jpg)"});
        // A second call while the dialog is open is refused, not stacked.
        QCOMPARE(invoke(&messenger, ch::FileSelector, "openFile").errorCode, QStringLiteral("already_active"));
        QVERIFY(!answer); // the loop kept running, the dialog is still open
        typeAndAccept(dialog, file.fileName());
        QTRY_VERIFY(answer);
        QVERIFY(answer->ok());
        QCOMPARE(answer->value.toString(), file.fileName());
    }

    void fileDialogsAnswerNoneWhenCancelled_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("selector");
        QTest::newRow("cancelled") << "cancel" << false;
        // The caller still waits when the window goes and takes the plug-in
        // along before its dialog.
        QTest::newRow("window closed, the plug-in gone first") << "window" << false;
        QTest::newRow("image selector, window closed, the plug-in gone first") << "window" << true;
    }
    void fileDialogsAnswerNoneWhenCancelled()
    {
        QFETCH(QString, how);
        QFETCH(bool, selector);
        engine::LocalMessenger messenger;
        auto *window = new QWidget;
        plugins::FileDialogPlugin *plugin = nullptr;
        std::optional<MethodResult> answer;
        if (selector) {
            plugin = new plugins::FileSelectorPlugin(&messenger, window, window);
            engine::MethodChannel(&messenger, ch::FileSelector)
                .invoke("openFile", QVariantMap{{"label", "Bilder"}}, [&](MethodResult r) { answer = r; });
        } else {
            plugin = new plugins::FilePickerPlugin(&messenger, window, window);
            engine::MethodChannel(&messenger, ch::FilePicker)
                .invoke("pickFiles", QVariantMap{{"allowMultiple", true}}, [&](MethodResult r) { answer = r; });
        }
        QTRY_VERIFY(plugin->openDialog());
        if (!selector)
            QCOMPARE(plugin->openDialog()->fileMode(), QFileDialog::ExistingFiles);
        if (how == QLatin1String("cancel")) {
            plugin->openDialog()->reject();
        } else {
            delete plugin;
            delete window;
            window = nullptr;
        }
        QTRY_VERIFY(answer);
        delete window;
        QVERIFY(answer->ok());
        QVERIFY(!answer->value.isValid());
    }

    void filePickerAnswersThePickedFiles()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("world.zip"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        engine::LocalMessenger messenger;
        QWidget window;
        plugins::FilePickerPlugin plugin(&messenger, &window);
        std::optional<MethodResult> answer;
        engine::MethodChannel(&messenger, ch::FilePicker)
            .invoke("pickFiles", QVariantMap{{"allowMultiple", false}}, [&](MethodResult r) { answer = r; });
        QTRY_VERIFY(plugin.openDialog());
        typeAndAccept(plugin.openDialog(), file.fileName());
        QTRY_VERIFY(answer);
        QCOMPARE(answer->value.toStringList(), QStringList{file.fileName()});
    }

    // Started under umask 000, the process makes what is its own, the
    // toolkit's files included (the file dialog keeps its last folder and
    // history), only its user's; a program it starts for the user (the
    // browser) saves with the user's umask.
    void whatTheProcessMakesIsPrivate_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("folderMode");
        QTest::addColumn<QString>("fileMode");
        QTest::newRow("the file dialog's settings, in folders they make") << "fileDialog" << "700" << "600";
        QTest::newRow("a download of the browser it starts: the user's umask") << "browser" << "777" << "666";
    }
    void whatTheProcessMakesIsPrivate()
    {
        QFETCH(QString, maker);
        QFETCH(QString, folderMode);
        QFETCH(QString, fileMode);
        QTemporaryDir dir;
        const mode_t umaskWas = ::umask(0);
        const auto restore = qScopeGuard([umaskWas] { ::umask(umaskWas); });
        plugins::keepProcessFilesPrivate();
        // Neither folder exists yet.
        const QString folder = dir.filePath(QStringLiteral("home/.config"));
        QString file;
        if (maker == QLatin1String("fileDialog")) {
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
            engine::LocalMessenger messenger;
            QWidget window;
            plugins::FilePickerPlugin plugin(&messenger, &window);
            std::optional<MethodResult> answer;
            engine::MethodChannel(&messenger, ch::FilePicker)
                .invoke("pickFiles", QVariantMap{{"allowMultiple", false}}, [&](MethodResult r) { answer = r; });
            QTRY_VERIFY(plugin.openDialog());
            plugin.openDialog()->reject();
            QTRY_VERIFY(answer);
            file = folder + QStringLiteral("/QtProject.conf");
        } else {
            // As a browser saves a download: a folder, then the file.
            file = folder + QStringLiteral("/rechnung.pdf");
            const QString browser = dir.filePath(QStringLiteral("browser"));
            QFile script(browser);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nmkdir -p \"$1\" && : > \"$1/part\" && mv \"$1/part\" \"$2\"\n");
            script.close();
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            bool started = false;
            plugins::withUserUmask([&] { started = QProcess::startDetached(browser, {folder, file}); });
            QVERIFY(started);
        }
        QTRY_VERIFY(QFile::exists(file));
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("home"))), folderMode);
        QCOMPARE(modeOf(folder), folderMode);
        QCOMPARE(modeOf(file), fileMode);
    }
};

QTEST_MAIN(TestHostPlugins)
#include "test_host_plugins.moc"
