// Push messages and deep links once the start screen has navigated.

#include "support/wait_bound.h"
#include "push_fixture.h"

#include "clock.h"
#include "main.h"
#include "theme/app_theme.h"

#include <QElapsedTimer>

using testing::FakeReply;

// Every test slot except initTestCase builds its own push::Fixture, starts the root view, then
// drives the fake messaging and deep-link plug-ins and checks what the user would see: the lines
// from push::shown(), the ticket ids in Fixture::opened, the current screen's object name, the
// navigator depth and the requests recorded by the fake backend.
class TestPush : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test and marks the start screen's navigation as done, so all the
    // tests below see messages and links arriving after that navigation, as the file's heading
    // states.
    void initTestCase() { splashNavigationDone().complete(); }

    // Rows pair whether the device returns a token and which permission status the fake reports
    // with whether listeners end up attached; the second row shows a denied permission still
    // attaches them when a token came back.
    void listenersOnlyWithToken_data()
    {
        QTest::addColumn<bool>("token");
        QTest::addColumn<QString>("permission");
        QTest::addColumn<bool>("listening");
        QTest::newRow("no token: nothing attached") << false << "authorized" << false;
        QTest::newRow("refused, but a token: the token decides") << true << "denied" << true;
        QTest::newRow("token") << true << "authorized" << true;
    }
    void listenersOnlyWithToken()
    {
        QFETCH(bool, token);
        QFETCH(QString, permission);
        QFETCH(bool, listening);
        push::Fixture f;
        // Clearing the token makes start() wait only until getToken was called, since the set-up
        // ends there.
        if (!token)
            f.messaging().token = QVariant();
        f.messaging().authorizationStatus = permission;
        QVERIFY(f.start());

        // Without a token the set-up stops after getToken, so getInitialMessage is recorded only
        // on the listening path.
        QStringList expectedCalls{"requestPermission", "getToken"};
        if (listening)
            expectedCalls << "getInitialMessage";
        QCOMPARE(f.messaging().calls, expectedCalls);
        // The first recorded argument is the permission request; alert, badge and sound must all
        // be asked for.
        const QVariantMap asked = f.messaging().arguments.value(0).toMap();
        QVERIFY(asked.value("alert").toBool() && asked.value("badge").toBool() && asked.value("sound").toBool());

        // One foreground code message and one opened ticket message: with listeners the code
        // dialog shows and ticket "5" reaches the ticket screen factory; without them neither may
        // happen.
        f.messaging().sendForeground(push::codeMessage());
        f.messaging().sendOpened(push::ticketMessage("5"));
        if (listening) {
            QTRY_COMPARE_WITH_TIMEOUT(push::shown(), QStringList{push::kCodeDialog}, testing::kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(f.opened, QStringList{"5"}, testing::kWaitMs);
        } else {
            // Absence can't be polled for, so a fixed wait gives any late dialog or screen time to
            // appear before checking.
            QTest::qWait(30); // nothing may show or open
            QCOMPARE(push::shown(), QStringList{});
            QCOMPARE(f.opened, QStringList{});
        }
    }

    void foregroundRules_data()
    {
        // "-" leaves the key out of the data map, while an empty string keeps it with an empty
        // value, as the "empty id" and "no id" rows show.
        QTest::addColumn<QString>("type");     // "-": absent
        QTest::addColumn<QString>("ticketId"); // "-": absent
        QTest::addColumn<QString>("title");    // title and body empty: no notification part
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("code");
        // 1 arms suppression for the next dialog; 2 sets a suppression that ended one second ago.
        QTest::addColumn<int>("suppression"); // 0 none, 1 running, 2 ended
        QTest::addColumn<QString>("expected"); // "" nothing

        // The new ticket alert uses fixed text whatever the message's title and body: the first
        // row has neither and still shows it, and suppression does not hold it back.
        const QString ticketAlert = "alert:Neues Ticket|Ein neues Support-Ticket ist eingegangen.";
        QTest::newRow("new ticket") << "new_ticket" << "42" << "" << "" << "" << 0 << ticketAlert;
        QTest::newRow("new ticket while suppressed") << "new_ticket" << "42" << "T" << "B" << "" << 1 << ticketAlert;
        // A new_ticket message whose id is empty or missing shows nothing at all, not even the
        // generic dialog its title and body would give.
        QTest::newRow("new ticket, empty id") << "new_ticket" << "" << "T" << "B" << "" << 0 << "";
        QTest::newRow("new ticket, no id") << "new_ticket" << "-" << "T" << "B" << "" << 0 << "";
        QTest::newRow("staff login approval")
            << "staff_login_approval" << "-" << "Anmeldung" << "Bitte bestätigen" << "123456" << 0 << "";
        // A code with no title and no body shows nothing.
        QTest::newRow("no notification part") << "-" << "-" << "" << "" << "123456" << 0 << "";
        // With a title, the code dialog shows the title, a fixed text in place of the body, and
        // the code; suppression does not hide it.
        QTest::newRow("code") << "-" << "-" << "Anmeldecode" << "Text" << "123456" << 0 << push::kCodeDialog;
        QTest::newRow("code while suppressed")
            << "-" << "-" << "Anmeldecode" << "Text" << "123456" << 1 << push::kCodeDialog;
        // A plain notification shows title and body with an empty code part; it is hidden only
        // while the suppression is still running.
        QTest::newRow("notification")
            << "-" << "-" << "Verlängert" << "Dein Server wurde verlängert." << "" << 0
            << "dialog:Verlängert|Dein Server wurde verlängert.|";
        QTest::newRow("notification while suppressed")
            << "-" << "-" << "Verlängert" << "Dein Server wurde verlängert." << "" << 1 << "";
        QTest::newRow("notification after the suppression ended")
            << "-" << "-" << "Verlängert" << "Dein Server wurde verlängert." << "" << 2
            << "dialog:Verlängert|Dein Server wurde verlängert.|";
        // Without a title the code dialog shows the body and code under an empty title, and unlike
        // the titled case it is hidden by suppression.
        QTest::newRow("code without title") << "-" << "-" << "" << "Nur Text" << "654321" << 0
                                            << "dialog:|Nur Text|654321";
        QTest::newRow("code without title while suppressed") << "-" << "-" << "" << "Nur Text" << "654321" << 1 << "";
        // An unknown type falls back to the plain notification dialog.
        QTest::newRow("other type") << "invoice" << "-" << "Rechnung" << "Neue Rechnung" << "" << 0
                                    << "dialog:Rechnung|Neue Rechnung|";
    }
    void foregroundRules()
    {
        QFETCH(QString, type);
        QFETCH(QString, ticketId);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, code);
        QFETCH(int, suppression);
        QFETCH(QString, expected);
        push::Fixture f;
        QVERIFY(f.start());
        // Suppression is set after start() so the set-up itself does not use it up.
        if (suppression == 1)
            f.tavrel().suppressNextPushDialog();
        else if (suppression == 2)
            f.tavrel().pushDialogSuppressedUntil = timing::now().addSecs(-1);

        // Keys marked "-" and an empty code are left out, so the message data holds only what the
        // row gives.
        QVariantMap data;
        if (type != "-")
            data.insert("type", type);
        if (ticketId != "-")
            data.insert("ticket_id", ticketId);
        if (!code.isEmpty())
            data.insert("code", code);
        f.messaging().sendForeground(fakes::FakeMessaging::message(data, title, body));
        if (expected.isEmpty()) {
            QTest::qWait(30); // nothing may show
            QCOMPARE(push::shown(), QStringList{});
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(push::shown(), QStringList{expected}, testing::kWaitMs);
        }
        // Foreground messages never open a ticket or push a screen: the start screen stays the
        // only one.
        QVERIFY(f.opened.isEmpty());
        QCOMPARE(ui::Navigator::instance().depth(), 1);
    }

    void pushDialogClosesOnlyThroughOk()
    {
        push::Fixture f;
        QVERIFY(f.start());
        f.messaging().sendForeground(push::codeMessage());
        QTRY_COMPARE(ui::openDialogs().size(), 1);
        QWidget *layer = ui::openDialogs().first()->widget();
        auto *code = layer->findChild<QLabel *>("pushDialogCode");
        // Polishing applies the style sheet first, so the font read next is the one shown: the
        // code is 22 pt and bold.
        code->ensurePolished();
        QCOMPARE(code->font().pointSize(), 22);
        QVERIFY(code->font().bold());
        // A click at the layer's corner lands beside the dialog box and must leave the dialog
        // open.
        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::qWait(20); // a tap beside it must not close it
        QCOMPARE(ui::openDialogs().size(), 1);
        auto *ok = layer->findChild<QPushButton *>("pushDialogOk");
        QCOMPARE(ok->text(), QStringLiteral("Ok"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_VERIFY(ui::openDialogs().isEmpty());
    }

    // The same ticket 42 alert is shown three times and closed in three ways: Later, a tap beside
    // it, and View; only View opens the ticket.
    void newTicketAlertButtons()
    {
        push::Fixture f;
        QVERIFY(f.start());
        // Returns null while no overlay is open, so QTRY_VERIFY can poll for the alert to appear.
        auto alertLayer = [] { return ui::openDialogs().isEmpty() ? nullptr : ui::openDialogs().first()->widget(); };

        f.messaging().sendForeground(push::ticketMessage("42"));
        QTRY_VERIFY(alertLayer());
        auto *confirm = alertLayer()->findChild<QPushButton *>("alertConfirm");
        auto *cancel = alertLayer()->findChild<QPushButton *>("alertCancel");
        QCOMPARE(confirm->text(), QStringLiteral("Ansehen"));
        QVERIFY(confirm->styleSheet().contains(theme::css(theme::kGreen)));
        QCOMPARE(cancel->text(), QStringLiteral("Später"));
        QVERIFY(cancel->styleSheet().contains(theme::css(theme::kWhite)));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(ui::openDialogs().isEmpty());

        f.messaging().sendForeground(push::ticketMessage("42"));
        QTRY_VERIFY(alertLayer());
        // Unlike the push dialog, the alert closes on a tap beside it, but that tap opens nothing.
        QTest::mouseClick(alertLayer(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(ui::openDialogs().isEmpty());
        QTest::qWait(20); // dismissed beside it: nothing opens
        QVERIFY(f.opened.isEmpty());

        f.messaging().sendForeground(push::ticketMessage("42"));
        QTRY_VERIFY(alertLayer());
        // Confirming closes the alert and pushes the ticket screen on top of the start screen,
        // giving depth 2.
        QTest::mouseClick(alertLayer()->findChild<QPushButton *>("alertConfirm"), Qt::LeftButton);
        QTRY_COMPARE(f.opened, QStringList{"42"});
        QVERIFY(ui::openDialogs().isEmpty());
        QCOMPARE(push::Fixture::current(), QStringLiteral("adminTicket:42"));
        QCOMPARE(ui::Navigator::instance().depth(), 2);
    }

    void openedMessages_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QStringList>("opened");
        // Only new_ticket with a non-empty id opens anything, and the id reaches the factory
        // exactly as sent, even with path characters in it.
        QTest::newRow("new ticket") << QVariantMap{{"type", "new_ticket"}, {"ticket_id", "7"}} << QStringList{"7"};
        QTest::newRow("empty id") << QVariantMap{{"type", "new_ticket"}, {"ticket_id", ""}} << QStringList{};
        QTest::newRow("no id") << QVariantMap{{"type", "new_ticket"}} << QStringList{};
        QTest::newRow("other type") << QVariantMap{{"type", "staff_login_approval"}, {"ticket_id", "7"}}
                                    << QStringList{};
        QTest::newRow("id kept as given") << QVariantMap{{"type", "new_ticket"}, {"ticket_id", "../users/1"}}
                                          << QStringList{"../users/1"};
    }
    void openedMessages()
    {
        QFETCH(QVariantMap, data);
        QFETCH(QStringList, opened);
        push::Fixture f;
        QVERIFY(f.start());
        f.messaging().sendOpened(fakes::FakeMessaging::message(data, "Neues Ticket"));
        if (opened.isEmpty()) {
            QTest::qWait(30); // nothing may open
            QCOMPARE(f.opened, opened);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(f.opened, opened, testing::kWaitMs);
        }
        // Each opened ticket adds one screen: depth is 1 without one and 2 with one; opening never
        // shows an overlay.
        QTRY_COMPARE_WITH_TIMEOUT(ui::Navigator::instance().depth(), 1 + int(opened.size()), testing::kWaitMs);
        QVERIFY(push::shown().isEmpty());
    }

    // The staff view reads the ticket through the controller: the id from
    // the message stays one path segment.
    void ticketIdReachesThePathAsOneSegment()
    {
        push::Fixture f;
        // A session is needed so the controller sends the ticket request at all.
        f.core.signIn();
        // The factory calls the global controller directly, so the request the ticket screen makes
        // can be inspected.
        f.ticketScreen = [](const QString &id) -> QWidget * {
            ::tavrel->getAdminTicketDetail(id);
            return push::named(QStringLiteral("adminTicket"));
        };
        QVERIFY(f.start());
        f.messaging().sendOpened(push::ticketMessage("../../users/1?role=admin"));
        // Two requests are expected: the session check and the ticket itself.
        QTRY_COMPARE_WITH_TIMEOUT(f.core.backend.count(), 2, testing::kWaitMs); // the check, then the ticket
        QCOMPARE(f.core.backend.count("GET", "auth/check"), 1);
        QTest::qWait(50); // and nothing more
        QStringList raw;
        for (const auto &r : f.core.backend.requests())
            if (r.path != "auth/check")
                raw << r.rawPath;
        // '/', '?' and '=' are percent-encoded while the dots are not, so
        // "../../users/1?role=admin" becomes "..%2F..%2Fusers%2F1%3Frole%3Dadmin" and stays one
        // segment below admin/tickets/.
        QCOMPARE(raw, QStringList{"admin/tickets/..%2F..%2Fusers%2F1%3Frole%3Dadmin"});
        QCOMPARE(push::Fixture::current(), QStringLiteral("adminTicket"));
    }

    void deepLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("initial");
        QTest::addColumn<QString>("referral");
        QTest::newRow("register, launching") << "tavrel://register?ref=FREUND10" << true << "FREUND10";
        QTest::newRow("register, later") << "tavrel://register?ref=FREUND10" << false << "FREUND10";
        QTest::newRow("register, encoded") << "tavrel://register?ref=a%26b" << false << "a&b";
        QTest::newRow("register, empty ref") << "tavrel://register?ref=" << false << "alt";
        QTest::newRow("register, no ref") << "tavrel://register" << true << "alt";
        QTest::newRow("other scheme") << "https://tavrel.example/register?ref=X" << false << "alt";
        QTest::newRow("other scheme, topup") << "https://topup" << false << "alt";
        QTest::newRow("discord callback") << "tavrel://discord-callback?code=abc&ref=X" << false << "alt";
        QTest::newRow("unknown host") << "tavrel://unknown?ref=X" << true << "alt";
    }
    void deepLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, initial);
        QFETCH(QString, referral);
        push::Fixture f;
        // With a session any request a link caused would be recorded, so a backend count of 0
        // proves none was sent.
        f.core.signIn(); // a link that opened anything would send requests
        f.tavrel().referralCode = "alt";
        // A launching link is set before start(); otherwise the link is pushed after the set-up
        // has finished.
        if (initial)
            f.links().initialLink = link;
        QVERIFY(f.start());
        if (!initial)
            f.links().push(link);
        QTRY_COMPARE_WITH_TIMEOUT(f.tavrel().referralCode, referral, testing::kWaitMs);
        QTest::qWait(50); // nothing else may follow: no screen, no request
        QCOMPARE(f.tavrel().referralCode, referral);
        QCOMPARE(push::Fixture::current(), QStringLiteral("startScreen"));
        QCOMPARE(f.core.backend.count(), 0);
        QVERIFY(push::shown().isEmpty());
        // No entry under "tavrel" in the key-value store: the referral code is not written to
        // storage.
        QVERIFY(!f.core.plugins.keyValueStore->values.contains("tavrel")); // kept in memory only
    }

    void topUp_data()
    {
        // Each entry queues one reply for GET profile in order; "fail" queues a 500 error.
        QTest::addColumn<QStringList>("balances"); // per reload; "fail": an error reply
        QTest::addColumn<int>("reloads");
        QTest::addColumn<int>("minMs"); // the waits before the last reload, scaled
        QTest::addColumn<QString>("expected");
        // Balance 25.50 differs from the starting 10.00 on the third reload, giving the success
        // alert after 3 requests.
        QTest::newRow("changes at the third reload")
            << QStringList{"10.00", "10.00", "25.50"} << 3 << 50
            << "alert:Erfolgreich|Dein Guthaben wurde aufgeladen. Neuer Kontostand: 25.50€";
        QTest::newRow("never changes")
            << QStringList{"10.00"} << 4 << 100
            << "alert:Wird noch verarbeitet|Deine Zahlung wird noch verarbeitet. Dein Guthaben aktualisiert "
               "sich in Kürze automatisch.";
        // Failed reloads and the unchanged 10.00 count as no change; "12" is shown as "12.00€" on
        // the fourth reload.
        QTest::newRow("a failed reload counts as unchanged")
            << QStringList{"fail", "10.00", "fail", "12"} << 4 << 100
            << "alert:Erfolgreich|Dein Guthaben wurde aufgeladen. Neuer Kontostand: 12.00€";
    }
    void topUp()
    {
        QFETCH(QStringList, balances);
        QFETCH(int, reloads);
        QFETCH(int, minMs);
        QFETCH(QString, expected);
        push::Fixture f;
        f.core.signIn();
        // The starting balance that each reloaded balance is compared against.
        f.tavrel().money = 10.0;
        for (const QString &b : balances)
            f.core.backend.on("GET", "profile",
                              b == "fail" ? FakeReply::error("kaputt", 500)
                                          : FakeReply::success({{"money", b.toStdString()}}));
        QVERIFY(f.start());
        // A second screen is pushed so the test can see the link's result collapse the stack back
        // to the main screen at depth 1.
        ui::Navigator::instance().pushScreen(push::named("topUpScreen"));
        QElapsedTimer clock;
        clock.start();
        f.links().push("tavrel://topup");
        QTRY_COMPARE_WITH_TIMEOUT(push::shown(), QStringList{expected}, testing::kWaitMs);
        // Allows 10% timer slack with integer maths: 50 gives 45 ms, 100 gives 90 ms.
        QVERIFY(clock.elapsed() >= minMs * 9 / 10);
        QCOMPARE(f.core.backend.count("GET", "profile"), reloads);
        QCOMPARE(push::Fixture::current(), QStringLiteral("mainScreen"));
        QCOMPARE(ui::Navigator::instance().depth(), 1);
        // Polling must stop after the alert: the profile count stays the same 80 ms later.
        QTest::qWait(80); // no further reload
        QCOMPARE(f.core.backend.count("GET", "profile"), reloads);
    }

    void topUpWhileSignedOutOpensNothing()
    {
        // Without a session the topup link starts no reloads, opens no screen and shows no alert.
        push::Fixture f; // no session
        QVERIFY(f.start());
        f.links().push("tavrel://topup");
        QTest::qWait(120); // nothing may open
        QCOMPARE(push::Fixture::current(), QStringLiteral("startScreen"));
        QCOMPARE(f.core.backend.count("GET", "profile"), 0);
        QVERIFY(push::shown().isEmpty());
    }
};

QTEST_MAIN(TestPush)
#include "test_push.moc"
