// The library's entry: its steps, the pre-load, and the root view.

#include "support/core_fixture.h"
#include "support/test_helpers.h"

#include "main.h"
#include "models/auth.h"
#include "my_app.h"
#include "platform/platform.h"
#include "screens/destinations.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/navigator.h"
#include "ui/overlays.h"

#include "engine/messenger.h"

#include <QApplication>
#include <QPalette>
#include <QScopeGuard>
#include <QTest>

#include <chrono>
#include <future>
#include <optional>

using testing::FakeReply;

// Each test that runs appMain ends with tearDownApp, so the next test starts with no app, an empty
// navigator and cleared ::tavrel and ::auth globals.
class TestMainEntry : public QObject {
    Q_OBJECT

    static void tearDownApp()
    {
        // Settling first lets the messenger and the controller finish their pending work before
        // the app, the navigator and the controller are taken down, in that order.
        testing::settle(::tavrel, dynamic_cast<engine::LocalMessenger *>(platform::messenger()));
        delete MyApp::instance();
        ui::Navigator::instance().resetForTests();
        delete ::tavrel;
        ::tavrel = nullptr;
        ::auth = nullptr; // owned by the controller
    }

private slots:
    // Each row sets a stored session, connectivity, a reachable backend and Firebase success.
    // `requests` is the exact ordered list of "METHOD path" pairs that the fake backend must
    // record.
    void startUp_data()
    {
        QTest::addColumn<bool>("storedSession");
        QTest::addColumn<bool>("internet");
        QTest::addColumn<bool>("backendUp");
        QTest::addColumn<bool>("firebaseOk");
        QTest::addColumn<QStringList>("requests");
        // The session check reaches the backend even when the connectivity plugin reports no
        // internet, so that flag does not gate it.
        QTest::newRow("stored session, no network: only the session check")
            << true << false << true << true << QStringList{"GET auth/check"};
        // With internet up but a dead base URL, every request goes to an address the fake backend
        // never sees, so its list stays empty.
        QTest::newRow("stored session, backend unreachable: nothing")
            << true << true << false << true << QStringList{};
        // Each authenticated call is preceded by its own GET auth/check. "HEAD " is a HEAD request
        // with an empty path, the probe of the base address itself.
        QTest::newRow("stored session online: check, probe, then profile, products, affiliate")
            << true << true << true << true
            << QStringList{"GET auth/check", "HEAD ", "GET auth/check", "GET profile", "GET auth/check",
                           "GET products", "GET auth/check", "GET affiliate"};
        QTest::newRow("no session: no request") << false << true << true << true << QStringList{};
        QTest::newRow("firebase refused: start-up goes on") << false << true << true << false << QStringList{};
    }
    void startUp()
    {
        QFETCH(bool, storedSession);
        QFETCH(bool, internet);
        QFETCH(bool, backendUp);
        QFETCH(bool, firebaseOk);
        QFETCH(QStringList, requests);

        testing::CoreFixture f;
        f.tavrel.reset(); // main builds its own
        f.plugins.connectivity->internet = internet;
        f.plugins.firebaseCore->succeed = firebaseOk;
        if (storedSession) {
            f.plugins.keyValueStore->values["tavrel"] = R"({"email":"eva@example.org","twofactor_enabled":"no"})";
            f.credentials->secret = "stored-token";
        }
        // The fake backend answers auth/check with success, so the online row goes on past the
        // check to the probe and the three data loads.
        f.backend.acceptSession();
        QString baseUrl = f.backend.baseUrl();
        if (!backendUp)
            baseUrl = testing::deadBaseUrl();

        // The start screen has tests of its own; here only that it is home.
        setScreenFactoryForTests([](Destination d, const QString &) -> QWidget * {
            if (d != Destination::start)
                return nullptr;
            auto *home = new QWidget;
            home->setObjectName(QStringLiteral("startScreen"));
            return home;
        });
        QVERIFY(testing::runTask(appMain(baseUrl)));
        setScreenFactoryForTests({});

        // Joining method and path keeps both the order and the count of requests under comparison.
        QStringList seen;
        for (const auto &r : f.backend.requests())
            seen << r.method + " " + r.path;
        QCOMPARE(seen, requests);

        QVERIFY(::tavrel);
        QVERIFY(::auth);
        // Without a stored session the token compares equal to an empty QString.
        QCOMPARE(::tavrel->accessToken.value(), storedSession ? QStringLiteral("stored-token") : QString());
        QCOMPARE(f.plugins.messaging->calls.contains("registerBackgroundHandler"), firebaseOk);

        // The root view shows the start screen.
        QVERIFY(MyApp::instance());
        // After start-up the window is titled "Tavrel", exactly one screen (the start screen) is
        // on the navigator, and the default locale is German.
        QCOMPARE(MyApp::instance()->window()->windowTitle(), QStringLiteral("Tavrel"));
        QVERIFY(ui::Navigator::instance().hasView());
        QCOMPARE(ui::Navigator::instance().depth(), 1);
        QCOMPARE(ui::Navigator::instance().current()->objectName(), QStringLiteral("startScreen"));
        QCOMPARE(QLocale().language(), QLocale::German);
        tearDownApp();
    }

    // The fake auth/check handler blocks on a shared future, which parks appMain inside the
    // pre-load. At that point MyApp must not exist yet, but the dark theme must already be applied
    // to the whole application.
    void themeIsInPlaceBeforeThePreload()
    {
        testing::CoreFixture f;
        f.tavrel.reset();
        f.plugins.keyValueStore->values["tavrel"] = R"({"email":"eva@example.org","twofactor_enabled":"no"})";
        f.credentials->secret = "stored-token";
        // The window as the host hands it over, before App styled it.
        qApp->setStyleSheet(QString());
        qApp->setPalette(QPalette());
        // The session check is held until the test has looked at the window.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        // If a QVERIFY returns early, the guard still sets the promise, so the handler thread is
        // not left blocked for the full 30 seconds.
        auto releaseOnce = qScopeGuard([&] { release.set_value(); });
        f.backend.handle("GET", "auth/check", [released](const testing::RecordedRequest &) {
            // The wait is bounded so a stuck test cannot block the backend forever.
            released.wait_for(std::chrono::seconds(30));
            return FakeReply::success();
        });
        setScreenFactoryForTests(
            [](Destination d, const QString &) { return d == Destination::start ? new QWidget : nullptr; });
        auto restoreHome = qScopeGuard([] { setScreenFactoryForTests({}); });

        bool done = false;
        // awaitVoid starts the task and sets `done` when it ends, so the test keeps running while
        // appMain is suspended in the check.
        auto running = testing::detail::awaitVoid(appMain(f.backend.baseUrl()), &done);
        QVERIFY(f.backend.waitForRequests(1, testing::kWaitMs));
        QCOMPARE(f.backend.last().path, QStringLiteral("auth/check"));
        QVERIFY(!MyApp::instance());
        const AppTheme::Theme dark = AppTheme::dark();
        QCOMPARE(qApp->styleSheet(), dark.styleSheet);
        QCOMPARE(qApp->palette().color(QPalette::Window), dark.palette.color(QPalette::Window));
        // The window colour is also pinned to a literal, so a change to the dark palette fails
        // here as well as above.
        QCOMPARE(qApp->palette().color(QPalette::Window), QColor(0x17, 0x18, 0x1C));

        // A std::promise can be set only once, and a second set_value throws. The guard is
        // therefore dismissed before the promise is released by hand.
        releaseOnce.dismiss();
        release.set_value();
        // Once released, the pre-load finishes and the root view is built.
        QTRY_VERIFY_WITH_TIMEOUT(done, testing::kWaitMs);
        QVERIFY(MyApp::instance());
        tearDownApp();
    }

    void backgroundHandlerIsAttached_data()
    {
        QTest::addColumn<bool>("firebaseOk");
        QTest::newRow("firebase initialised") << true;
        QTest::newRow("firebase refused: nothing attached") << false;
    }
    void backgroundHandlerIsAttached()
    {
        QFETCH(bool, firebaseOk);
        testing::CoreFixture f;
        f.tavrel.reset();
        f.plugins.firebaseCore->succeed = firebaseOk;
        // An empty token stops the root view's push set-up before anything else is requested.
        f.plugins.messaging->token = QVariant(); // the root view's push set-up ends at the token
        setScreenFactoryForTests(
            [](Destination d, const QString &) { return d == Destination::start ? new QWidget : nullptr; });
        QVERIFY(testing::runTask(appMain(f.backend.baseUrl())));
        setScreenFactoryForTests({});
        // The platform holds a background entry only when Firebase started.
        QCOMPARE(!f.plugins.messaging->backgroundEntry.isEmpty(), firebaseOk);
        // getToken is called after the root view is up, so this waits for it.
        QTRY_VERIFY(f.plugins.messaging->calls.contains("getToken"));

        // The platform calls the entry it was given, outside any screen.
        const int initialised = f.plugins.firebaseCore->calls.size();
        const int messagingCalls = f.plugins.messaging->calls.size();
        std::optional<engine::MethodResult> answer;
        // The message carries a data map plus a title and a body. The callback stores the
        // platform's answer.
        f.plugins.messaging->sendBackground(fakes::FakeMessaging::message({{"type", "new_ticket"}, {"ticket_id", "7"}},
                                                                          "Neues Ticket", "Ticket eingegangen"),
                                            [&answer](engine::MethodResult r) { answer = std::move(r); });
        QTRY_VERIFY(answer.has_value());
        if (firebaseOk) {
            QVERIFY(answer->ok());
            // It only initialised Firebase again, with the default options.
            QCOMPARE(f.plugins.firebaseCore->calls.mid(initialised), QStringList{"initializeCore"});
            QVERIFY(!f.plugins.firebaseCore->arguments.last().toMap().contains("options"));
        } else {
            // With no entry registered the platform answers not-implemented, and Firebase is not
            // started again.
            QVERIFY(answer->notImplemented());
            QCOMPARE(f.plugins.firebaseCore->calls.size(), initialised);
        }
        // Handling in the background makes no messaging call, sends no backend request, pushes no
        // screen and opens no dialog.
        QCOMPARE(f.plugins.messaging->calls.size(), messagingCalls);
        QCOMPARE(f.backend.count(), 0);
        QCOMPARE(ui::Navigator::instance().depth(), 1);
        QVERIFY(ui::openDialogs().isEmpty());
        tearDownApp();
    }

    // splashNavigationDone returns one shared signal. A waiter resumes only after complete(), and
    // a second complete() leaves it completed.
    void splashNavigationDoneCompletesOnce()
    {
        CompletionSignal &done = splashNavigationDone();
        QVERIFY(&done == &splashNavigationDone());
        QVERIFY(!done.isCompleted());
        bool resumed = false;
        auto waiter = [](bool *flag) -> QCoro::Task<void> {
            co_await splashNavigationDone().wait();
            *flag = true;
        }(&resumed);
        // Spinning the event loop briefly shows the waiter stays suspended until completion.
        QTest::qWait(10); // not before it completes
        QVERIFY(!resumed);
        done.complete();
        done.complete();
        QTRY_VERIFY(resumed);
        QVERIFY(done.isCompleted());
    }

    // Called directly, the handler starts Firebase exactly once with no options and touches no
    // messaging call.
    void backgroundHandlerOnlyInitialisesFirebase()
    {
        testing::CoreFixture f;
        QVERIFY(testing::runTask(firebaseMessagingBackgroundHandler(QVariantMap{{"data", QVariantMap{}}})));
        QCOMPARE(f.plugins.firebaseCore->calls, QStringList{"initializeCore"});
        QVERIFY(!f.plugins.firebaseCore->arguments.value(0).toMap().contains("options"));
        QVERIFY(f.plugins.messaging->calls.isEmpty());
    }

    void probes()
    {
        testing::CoreFixture f;
        f.backend.setFallback(FakeReply::error("nope", 404));
        QVERIFY(*testing::runTask(isAPIOnline(f.backend.baseUrl())));
        f.plugins.connectivity->internet = false;
        // hasInternet follows the connectivity plugin's flag in both directions.
        QVERIFY(!*testing::runTask(hasInternet()));
        f.plugins.connectivity->internet = true;
        QVERIFY(*testing::runTask(hasInternet()));
        QVERIFY(!*testing::runTask(isAPIOnline(testing::deadBaseUrl())));
    }
};

QTEST_MAIN(TestMainEntry)
#include "test_main_entry.moc"
