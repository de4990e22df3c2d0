// Nothing from a push message or a deep link gets past the start screen's
// owner check. splashNavigationDone completes once per process, so CTest runs
// each function in a process of its own (see CMakeLists.txt).

#include "support/wait_bound.h"
#include "push_fixture.h"

#include "main.h"
#include "screens/main/main_screen.h"

using testing::FakeReply;

namespace {

bool freshProcess()
{
    return !splashNavigationDone().isCompleted();
}

// What the start screen does after its first navigation.
void startScreenNavigates(const QString &to)
{
    ui::Navigator::instance().replaceAll(push::named(to));
    splashNavigationDone().complete();
}

} // namespace

class TestPushGate : public QObject {
    Q_OBJECT
private slots:
    void launchingMessageWaitsForStartScreen()
    {
        if (!freshProcess())
            QSKIP("needs a process of its own");
        push::Fixture f;
        f.core.signIn();
        f.messaging().initialMessage = push::ticketMessage("42");
        QVERIFY(f.start());
        QTest::qWait(80); // nothing may open before the start screen navigates
        QVERIFY(f.opened.isEmpty());
        QCOMPARE(push::Fixture::current(), QStringLiteral("startScreen"));
        // The foreground listener comes only after the launching message.
        QVERIFY(!f.messaging().hasForegroundListener());
        f.messaging().sendForeground(push::codeMessage());
        QTest::qWait(30); // and the message shows nothing
        QVERIFY(push::shown().isEmpty());

        startScreenNavigates("loginScreen");
        QTRY_COMPARE_WITH_TIMEOUT(f.opened, QStringList{"42"}, testing::kWaitMs);
        QCOMPARE(push::Fixture::current(), QStringLiteral("adminTicket:42"));
        QCOMPARE(ui::Navigator::instance().screens().first()->objectName(), QStringLiteral("loginScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(f.messaging().hasForegroundListener(), testing::kWaitMs);
        f.messaging().sendForeground(push::codeMessage());
        QTRY_COMPARE_WITH_TIMEOUT(push::shown(), QStringList{push::kCodeDialog}, testing::kWaitMs);
    }

    void topUpWaitsForStartScreen()
    {
        if (!freshProcess())
            QSKIP("needs a process of its own");
        push::Fixture f;
        f.realMain = true;
        f.core.signIn();
        f.tavrel().money = 5.0;
        f.tavrel().loginUsername = QStringLiteral("eva");
        f.core.backend.on("GET", "profile", FakeReply::success({{"money", "30.00"}, {"login_username", "eva"}}));
        f.links().initialLink = QStringLiteral("tavrel://topup");
        QVERIFY(f.start());
        // A tapped notification waits as well.
        f.messaging().sendOpened(push::ticketMessage("9"));
        QTest::qWait(100); // nothing may open before the start screen navigates
        QCOMPARE(push::Fixture::current(), QStringLiteral("startScreen"));
        QCOMPARE(f.core.backend.count(), 0);
        QVERIFY(f.opened.isEmpty());

        startScreenNavigates("splashMain");
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<MainScreen *>(ui::Navigator::instance().screens().value(0)),
                                 testing::kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            push::shown(), QStringList{"alert:Erfolgreich|Dein Guthaben wurde aufgeladen. Neuer Kontostand: 30.00€"},
            testing::kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.opened, QStringList{"9"}, testing::kWaitMs);
    }

    void lockedOutTopUpStaysOnLogin()
    {
        if (!freshProcess())
            QSKIP("needs a process of its own");
        push::Fixture f;
        f.core.signIn();
        f.links().initialLink = QStringLiteral("tavrel://topup");
        QVERIFY(f.start());
        // The owner check failed: the start screen signs out and opens the login.
        QVERIFY(testing::runTask(f.tavrel().reset()));
        f.core.backend.clearRequests();
        startScreenNavigates("loginScreen");
        f.links().push(QStringLiteral("tavrel://topup"));
        QTest::qWait(150); // neither link may open anything
        QCOMPARE(push::Fixture::current(), QStringLiteral("loginScreen"));
        QCOMPARE(ui::Navigator::instance().depth(), 1);
        QCOMPARE(f.core.backend.count("GET", "profile"), 0);
        QVERIFY(push::shown().isEmpty());
    }
};

QTEST_MAIN(TestPushGate)
#include "test_push_gate.moc"
