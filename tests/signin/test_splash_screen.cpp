// The start screen: its branches, the requests each makes, where each ends.

#include "support/wait_bound.h"
#include "signin_fixture.h"

#include "screens/main/login_screen.h"
#include "screens/splash_screen.h"

using testing::FakeReply;
using namespace signin;

// Drives SplashScreen through the shared Navigator, with the Fixture's fake connectivity and
// local-auth plugins and its fake backend in place of the real ones; each test reads only the
// final screen name, the open alert, the recorded requests and the plugin counters.
class TestSplashScreen : public QObject {
    Q_OBJECT

    // splashNavigationDone is one per process: the rows that must leave it
    // open run first.
private slots:
    // Each row sets the four conditions the splash checks (internet, backend reachable, stored
    // session, lock on) plus the owner's answer to the lock prompt, and expects the screen it ends
    // on, the alert title (empty when none shows) and the requests in order.
    void branches_data()
    {
        QTest::addColumn<bool>("internet");
        QTest::addColumn<bool>("backendUp");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("lockOn");
        QTest::addColumn<bool>("ownerConfirms");
        QTest::addColumn<QString>("endsOn");
        QTest::addColumn<QString>("alertTitle");
        // Requests are written as method, a space and the path, so "HEAD " is a HEAD request with
        // an empty path, which comes first whenever the internet is there.
        QTest::addColumn<QStringList>("requests");

        QTest::newRow("no internet: first alert, backend not asked")
            << false << true << true << false << true << "startScreen" << "Keine Internetverbindung" << QStringList{};
        // The list is empty because this row's client points at a dead base URL, so its requests
        // never reach the fake backend's record.
        QTest::newRow("backend down: only the second alert")
            << true << false << true << false << true << "startScreen" << "Fehler beim Verbinden mit dem Server"
            << QStringList{};
        QTest::newRow("no session: login screen, no check request")
            << true << true << false << false << true << "loginScreen" << "" << QStringList{"HEAD "};
        // Cancelling at the lock prompt stops after the one session check, so no profile, product
        // or affiliate load follows.
        QTest::newRow("lock on, owner cancels: session gone, login screen")
            << true << true << true << true << false << "loginScreen" << ""
            << QStringList{"HEAD ", "GET auth/check"};
        // One auth/check follows the HEAD, and each of the three loads has another auth/check
        // before it; the next row expects the same list, so a confirmed prompt adds no request.
        QTest::newRow("lock on, owner confirms: reloads, main screen")
            << true << true << true << true << true << "mainScreen" << ""
            << QStringList{"HEAD ", "GET auth/check", "GET auth/check", "GET profile", "GET auth/check",
                           "GET products", "GET auth/check", "GET affiliate"};
        QTest::newRow("session without lock: no prompt, reloads, main screen")
            << true << true << true << false << true << "mainScreen" << ""
            << QStringList{"HEAD ", "GET auth/check", "GET auth/check", "GET profile", "GET auth/check",
                           "GET products", "GET auth/check", "GET affiliate"};
    }
    void branches()
    {
        QFETCH(bool, internet);
        QFETCH(bool, backendUp);
        QFETCH(bool, session);
        QFETCH(bool, lockOn);
        QFETCH(bool, ownerConfirms);
        QFETCH(QString, endsOn);
        QFETCH(QString, alertTitle);
        QFETCH(QStringList, requests);

        Fixture f;
        f.core.plugins.connectivity->internet = internet;
        f.core.plugins.localAuth->authenticateAnswer = ownerConfirms;
        // With the backend down, a second client aimed at an address nothing answers replaces the
        // global ::tavrel; the unique_ptr owns it, and the global is pointed back at the fixture's
        // client at the end of the row.
        std::unique_ptr<Tavrel> down;
        if (!backendUp) {
            down = std::make_unique<Tavrel>(nullptr, testing::deadBaseUrl());
            ::tavrel = down.get();
        }
        // Sign-in and the lock flag go to whichever client is global now, so in the down row they
        // land on the dead client.
        if (session)
            f.core.signIn();
        ::tavrel->biometricsOn = lockOn;
        // Replies for the reload after a session passes; rows ending on the login screen or an
        // alert never use them.
        f.backend().on("GET", "profile", FakeReply::success({{"firstname", "Eva"}}));
        f.backend().on("GET", "products", FakeReply::success(nlohmann::ordered_json::array()));
        f.backend().on("GET", "affiliate", FakeReply::success({{"link", "x"}}));
        // splashNavigationDone lives for the whole process, so the alert rows can only require
        // that it did not change, not that it is still open.
        const bool doneBefore = splashNavigationDone().isCompleted();

        ui::Navigator::instance().replaceAll(new SplashScreen);
        QCOMPARE(currentName(), QStringLiteral("startScreen"));
        QVERIFY(f.backend().requests().isEmpty()); // the sequence starts on a later turn

        // An empty alert title selects the rows that navigate; the others must stay on the alert.
        if (alertTitle.isEmpty()) {
            QTRY_COMPARE(currentName(), endsOn);
            QVERIFY(splashNavigationDone().isCompleted());
        } else {
            QTRY_VERIFY(topAlert());
            QCOMPARE(::alertTitle(topAlert()), alertTitle);
            // The alert offers only a retry: the confirm button carries the retry text and there
            // is no cancel button.
            QCOMPARE(alertConfirm(topAlert())->text(), QStringLiteral("Erneut versuchen"));
            QCOMPARE(topAlert()->widget()->findChild<QPushButton *>(QStringLiteral("alertCancel")), nullptr);
            // Not dismissible by a tap beside it.
            QTest::mouseClick(topAlert()->widget(), Qt::LeftButton, {}, QPoint(3, 3));
            QVERIFY(topAlert() && topAlert()->isOpen());
            QTest::qWait(30); // and nothing navigates
            QCOMPARE(currentName(), QStringLiteral("startScreen"));
            QCOMPARE(splashNavigationDone().isCompleted(), doneBefore);
        }
        // Waits until at least the expected number of requests arrived, then pauses so any extra
        // request is recorded too before the comparison.
        QTRY_VERIFY_WITH_TIMEOUT(f.allRequests().size() >= requests.size(), testing::kWaitMs);
        QTest::qWait(30); // no other request follows
        // head() cuts the record to the expected length; rows ending on the main screen are only
        // checked for this prefix, all others must match exactly.
        QCOMPARE(head(f.allRequests(), requests.size()), requests);
        if (endsOn != QLatin1String("mainScreen"))
            QCOMPARE(f.allRequests(), requests);
        // Depth 1 shows each ending replaced the stack instead of pushing onto the splash.
        QCOMPARE(ui::Navigator::instance().depth(), 1);
        // The owner is asked only when all four hold: both lock rows give 1, and the
        // session-without-lock row gives 0 because lockOn is false.
        QCOMPARE(f.core.plugins.localAuth->authenticateCalls, session && lockOn && internet && backendUp ? 1 : 0);
        // A cancelled prompt must leave no access token and no stored secret; the secret is polled
        // as it may still be cleared after the login screen shows.
        if (lockOn && !ownerConfirms) {
            QCOMPARE(::tavrel->accessToken.value(), QString());
            QTRY_VERIFY(!f.core.credentials->secret.has_value() || f.core.credentials->secret->isEmpty());
        }
        if (endsOn == QLatin1String("mainScreen"))
            QCOMPARE(::tavrel->accessToken.value(), QStringLiteral("test-token"));
        // Points the global back at the fixture's client before down is destroyed when the row
        // returns.
        if (down)
            ::tavrel = f.tavrel();
    }

    void retryReplacesTheStackWithANewStartScreen_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("click") << "click";
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("Enter after a tap beside") << "tap, Enter";
    }
    void retryReplacesTheStackWithANewStartScreen()
    {
        QFETCH(QString, way);
        Fixture f;
        f.core.plugins.connectivity->internet = false;
        ui::Navigator::instance().replaceAll(new SplashScreen);
        QTRY_VERIFY(topAlert());
        f.shoot(QStringLiteral("splash-no-internet"));
        // Kept to prove that the retry builds a new splash instead of restarting the old one.
        QWidget *first = current();
        // Internet returns before the retry; with no session the new splash ends on the login
        // screen.
        f.core.plugins.connectivity->internet = true;
        if (way == QLatin1String("click")) {
            QTest::mouseClick(alertConfirm(topAlert()), Qt::LeftButton);
        } else {
            if (way.startsWith(QLatin1String("tap")))
                QTest::mouseClick(topAlert()->widget(), Qt::LeftButton, {}, QPoint(3, 3));
            QVERIFY(topAlert()->widget()->isAncestorOf(QApplication::focusWidget()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        // The retry closes the alert and replaces the stack at once, so the new splash is current
        // before its checks move on.
        QVERIFY(ui::openDialogs().isEmpty());
        QVERIFY(current() != first);
        QCOMPARE(currentName(), QStringLiteral("startScreen"));
        QTRY_COMPARE(currentName(), QStringLiteral("loginScreen"));
        QCOMPARE(ui::Navigator::instance().depth(), 1);
    }

    // A splash that is no longer shown still runs its checks but opens no alert; once the checks
    // pass it still replaces whatever is current.
    void replacedMeanwhileShowsNoAlertButStillNavigates()
    {
        Fixture f;
        f.core.plugins.connectivity->internet = false;
        ui::Navigator::instance().replaceAll(new SplashScreen);
        auto *other = new QLabel(QStringLiteral("other"));
        other->setObjectName(QStringLiteral("other"));
        ui::Navigator::instance().replaceAll(other); // e.g. a deep link
        QTRY_VERIFY_WITH_TIMEOUT(f.core.plugins.connectivity->calls.size() > 0, testing::kWaitMs);
        QTest::qWait(50); // the failed check shows nothing
        QVERIFY(ui::openDialogs().isEmpty());
        QCOMPARE(currentName(), QStringLiteral("other"));

        // With internet on, the splash is again replaced before it finishes, and the login screen
        // still ends up current.
        f.core.plugins.connectivity->internet = true;
        ui::Navigator::instance().replaceAll(new SplashScreen);
        ui::Navigator::instance().replaceAll(other = new QLabel(QStringLiteral("other")));
        QTRY_COMPARE(currentName(), QStringLiteral("loginScreen"));
    }

    // With internet off the splash stays up long enough for its widgets to be read and captured.
    void showsLogoProgressAndText()
    {
        Fixture f;
        f.core.plugins.connectivity->internet = false;
        ui::Navigator::instance().replaceAll(new SplashScreen);
        QWidget *s = current();
        QVERIFY(child<QWidget>(s, "logo"));
        QCOMPARE(child<QWidget>(s, "logo")->height(), 248);
        QVERIFY(child<QWidget>(s, "splashProgress"));
        QCOMPARE(child<QLabel>(s, "splashText")->text(), QStringLiteral("Daten werden geladen, bitte warten..."));
        f.shoot(QStringLiteral("splash"));
        QTRY_VERIFY(topAlert());
    }
};

// QTEST_MAIN builds the application and runs the private slots in declaration order, each _data
// row separately; the moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestSplashScreen)
#include "test_splash_screen.moc"
