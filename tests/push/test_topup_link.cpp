// A "topup" link after a payment, when the session check cannot say who is
// signed in: nothing opens, but the user hears that the payment is on its way.
// Any web page can send the link: it never throws away what the user typed
// without asking, and a burst of links is handled one at a time.

#include "support/wait_bound.h"
#include "push_fixture.h"

#include "main.h"
#include "screens/dashboard/account/affiliate_edit_screen.h"
#include "screens/dashboard/account/profile_edit_screen.h"
#include "screens/dashboard/components/growing_text_edit.h"
#include "screens/dashboard/domain/domain_nameservers_screen.h"
#include "screens/dashboard/gameserver/gameserver_file_editor_screen.h"
#include "screens/dashboard/rootserver/kvm_ssh_keys_screen.h"
#include "screens/dashboard/staff/admin_ticket_detail_screen.h"
#include "screens/dashboard/tickets/ticket_create_screen.h"
#include "screens/dashboard/tickets/ticket_detail_screen.h"
#include "ui/input_field.h"
#include "ui/page.h"
#include "ui/spinner.h"
#include "widget/text_field_widget.h"

#include <QPlainTextEdit>

using testing::FakeReply;
using Json = api::Json;

namespace {

const QString kProcessing = QStringLiteral(
    "alert:Wird noch verarbeitet|Deine Zahlung wird noch verarbeitet. Dein Guthaben aktualisiert sich in Kürze "
    "automatisch.");

ui::Dialog alertTitled(const QString &title)
{
    for (const ui::Dialog &d : ui::openDialogs()) {
        auto *label = d->widget() ? d->widget()->findChild<QLabel *>(QStringLiteral("alertTitle")) : nullptr;
        if (label && label->text() == title)
            return d;
    }
    return {};
}

const QString kQuestion = QStringLiteral("Ungespeicherte Änderungen verwerfen?");

void press(const ui::Dialog &d, const char *button)
{
    auto *b = d && d->widget() ? d->widget()->findChild<QPushButton *>(QLatin1String(button)) : nullptr;
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

const Json kConversation{{"id", 7},
                         {"title", "Server down"},
                         {"status", "open"},
                         {"category", "Technik"},
                         {"customer", {{"id", 42}, {"name", "Mia"}, {"email", "mia@example.org"}}},
                         {"messages", Json::array({{{"user", {{"id", 42}, {"name", "Mia"}}}, {"message", "Hilfe"}}})}};

// The screen of a row, opened on the stack and loaded; typed into as a user
// does unless typed is empty.
ui::Page *openTyped(push::Fixture &f, const QString &screen, const QString &typed)
{
    testing::FakeBackend &b = f.core.backend;
    ui::Page *page = nullptr;
    QWidget *input = nullptr;
    if (screen == QLatin1String("file editor")) {
        f.tavrel().productId = QStringLiteral("77");
        b.on("GET", "products/gameserver/77/files/content", FakeReply::success({{"contents", "motd=Hallo\n"}}));
        auto *s = new GameServerFileEditorScreen(QStringLiteral("/server.properties"));
        ui::Navigator::instance().pushScreen(s);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(s->editor()->isVisible(), testing::kWaitMs); }();
        page = s;
        input = s->editor();
    } else if (screen == QLatin1String("customer reply") || screen == QLatin1String("staff note")) {
        const bool staff = screen == QLatin1String("staff note");
        b.on("GET", staff ? "admin/tickets/7" : "tickets/7", FakeReply::success(kConversation));
        TicketConversationScreen *s = staff ? static_cast<TicketConversationScreen *>(
                                                  new AdminTicketDetailScreen(QStringLiteral("7")))
                                            : new TicketDetailScreen(QStringLiteral("7"));
        ui::Navigator::instance().pushScreen(s);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(s->replyField()->isVisible(), testing::kWaitMs); }();
        page = s;
        input = s->replyField();
    } else if (screen.startsWith(QLatin1String("new ticket"))) {
        b.on("GET", "tickets/meta",
             FakeReply::success({{"categories", Json::array({{{"slug", "technical"}, {"name", "Technik"}}})},
                                 {"priorities", {{"normal", "Normal"}}},
                                 {"services", Json::array()}}));
        auto *s = new TicketCreateScreen;
        ui::Navigator::instance().pushScreen(s);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(s->submitButton() && s->submitButton()->isVisible(), testing::kWaitMs); }();
        page = s;
        input = screen.endsWith(QLatin1String("message")) ? static_cast<QWidget *>(s->messageField())
                                                           : s->titleField();
    } else if (screen == QLatin1String("profile")) {
        auto *s = new ProfileEditScreen;
        ui::Navigator::instance().pushScreen(s);
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(s->field(QStringLiteral("Vorname")) && s->field(QStringLiteral("Vorname"))->isVisible(),
                                     testing::kWaitMs);
        }();
        page = s;
        input = s->field(QStringLiteral("Vorname"))->field();
    } else if (screen == QLatin1String("SSH keys")) {
        auto *s = new KvmSshKeysScreen;
        ui::Navigator::instance().pushScreen(s);
        page = s;
        input = s->editor();
    } else if (screen == QLatin1String("nameservers")) {
        f.tavrel().productId = QStringLiteral("3001");
        b.on("GET", "domains/3001/nameservers", FakeReply::success({{"nameservers", {"ns1.example.com"}}}));
        auto *s = new DomainNameserversScreen;
        ui::Navigator::instance().pushScreen(s);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!s->isLoading() && !s->inputs().isEmpty(), testing::kWaitMs); }();
        page = s;
        input = s->inputs().first();
    } else if (screen == QLatin1String("affiliate ID")) {
        f.tavrel().affiliateLink = QStringLiteral("https://portal.tavrel.example/r/mia");
        auto *s = new AffiliateEditScreen;
        ui::Navigator::instance().pushScreen(s);
        page = s;
        input = s->idField()->field();
    }
    if (page && input && !typed.isEmpty()) {
        [&] { QTRY_VERIFY_WITH_TIMEOUT(input->isVisible(), testing::kWaitMs); }();
        input->setFocus();
        QTest::keyClicks(input, typed);
    }
    return page;
}

} // namespace

class TestTopUpLink : public QObject {
    Q_OBJECT
private slots:
    // The start screen's first navigation is behind us in these cases.
    void initTestCase() { splashNavigationDone().complete(); }

    void failedSessionCheckStillTellsOfThePayment_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("network error") << "network";
        QTest::newRow("maintenance (503)") << "maintenance";
        QTest::newRow("proxy error page") << "page";
    }
    void failedSessionCheckStillTellsOfThePayment()
    {
        QFETCH(QString, failure);
        push::Fixture f;
        if (failure == "network") {
            f.core.tavrel = std::make_unique<Tavrel>(nullptr, testing::deadBaseUrl());
            ::tavrel = f.core.tavrel.get();
        } else if (failure == "maintenance") {
            f.core.backend.on("GET", "auth/check", FakeReply::error("Wir warten gerade den Shop.", 503));
        } else {
            f.core.backend.on("GET", "auth/check", FakeReply::html());
        }
        f.tavrel().accessToken = QStringLiteral("test-token");
        f.tavrel().twofactorEnabled = QStringLiteral("no");
        f.tavrel().money = 10.0;
        // The link that starts the application: nothing to race with the listener.
        f.links().initialLink = QStringLiteral("tavrel://topup");
        MyApp::run();
        ui::Navigator::instance().pushScreen(push::named("topUpScreen"));
        if (failure == "maintenance") {
            QTRY_VERIFY_WITH_TIMEOUT(alertTitled("Wartungsmodus"), testing::kWaitMs);
            QTest::mouseClick(alertTitled("Wartungsmodus")->widget()->findChild<QPushButton *>("alertConfirm"),
                              Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(push::shown(), QStringList{kProcessing}, testing::kWaitMs);
        // Whether anyone is signed in is unknown: the stack stays, no reloads.
        QCOMPARE(push::Fixture::current(), QStringLiteral("topUpScreen"));
        QCOMPARE(ui::Navigator::instance().depth(), 2);
        QCOMPARE(f.core.backend.count("GET", "profile"), 0);
        QCOMPARE(f.tavrel().accessToken.value(), QStringLiteral("test-token"));
    }

    // Typed work on a screen of the stack: the link asks first and replaces
    // the screens only on "Verwerfen"; without typed work it asks nothing.
    void typedWorkIsNotDiscardedUnasked_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer"); // empty: no question
        QTest::newRow("file editor, changed, discard") << "file editor" << "x" << "alertConfirm";
        QTest::newRow("file editor, changed, cancel") << "file editor" << "x" << "alertCancel";
        QTest::newRow("file editor, changed, tap beside") << "file editor" << "x" << "beside";
        QTest::newRow("file editor, unchanged") << "file editor" << "" << "";
        QTest::newRow("customer reply, typed") << "customer reply" << "Danke!" << "alertCancel";
        QTest::newRow("customer reply, only blanks") << "customer reply" << "   " << "";
        QTest::newRow("staff note, typed") << "staff note" << "intern" << "alertConfirm";
        QTest::newRow("new ticket, title typed") << "new ticket title" << "Kein Zugang" << "alertCancel";
        QTest::newRow("new ticket, message typed") << "new ticket message" << "Seit heute" << "alertCancel";
        QTest::newRow("new ticket, untouched") << "new ticket title" << "" << "";
        QTest::newRow("profile, a field changed") << "profile" << "a" << "alertCancel";
        QTest::newRow("profile, untouched") << "profile" << "" << "";
        QTest::newRow("SSH keys, typed") << "SSH keys" << "ssh-ed25519 AAAA" << "alertCancel";
        QTest::newRow("SSH keys, untouched") << "SSH keys" << "" << "";
        QTest::newRow("nameservers, changed") << "nameservers" << "x" << "alertCancel";
        QTest::newRow("affiliate ID, changed") << "affiliate ID" << "x" << "alertCancel";
        QTest::newRow("affiliate ID, untouched") << "affiliate ID" << "" << "";
        QTest::newRow("typed work below the top screen") << "customer reply, below" << "Danke!" << "alertCancel";
    }
    void typedWorkIsNotDiscardedUnasked()
    {
        QFETCH(QString, screen);
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        push::Fixture f;
        f.core.signIn();
        f.tavrel().money = 10.0;
        f.core.backend.on("GET", "profile", FakeReply::success({{"money", "25.00"}, {"firstname", "Mia"}}));
        QVERIFY(f.start());
        const bool below = screen.endsWith(QLatin1String(", below"));
        ui::Page *page = openTyped(f, below ? screen.chopped(7) : screen, typed);
        QVERIFY(page);
        f.tavrel().money = 10.0; // the profile screen's own load read 25
        QCOMPARE(page->hasUnsavedInput(), !answer.isEmpty());
        if (below)
            ui::Navigator::instance().pushScreen(push::named("onTop"));
        QWidget *top = ui::Navigator::instance().current();
        const int depth = ui::Navigator::instance().depth();
        const int reloads = f.core.backend.count("GET", "profile");

        f.links().push("tavrel://topup");
        if (answer.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(push::Fixture::current(), QStringLiteral("mainScreen"), testing::kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(alertTitled("Erfolgreich"), testing::kWaitMs);
            QVERIFY(!alertTitled(kQuestion));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(alertTitled(kQuestion), testing::kWaitMs);
        const ui::Dialog question = alertTitled(kQuestion);
        QCOMPARE(question->widget()->findChild<QPushButton *>("alertConfirm")->text(), QStringLiteral("Verwerfen"));
        QCOMPARE(question->widget()->findChild<QPushButton *>("alertCancel")->text(), QStringLiteral("Abbrechen"));
        // Nothing happens before the answer.
        QCOMPARE(ui::Navigator::instance().current(), top);
        QCOMPARE(f.core.backend.count("GET", "profile"), reloads);
        if (answer == QLatin1String("beside"))
            QTest::mouseClick(question->widget(), Qt::LeftButton, {}, QPoint(5, 5));
        else
            press(question, qPrintable(answer));
        QTRY_VERIFY_WITH_TIMEOUT(!question->isOpen(), testing::kWaitMs);

        if (answer == QLatin1String("alertConfirm")) {
            QTRY_COMPARE_WITH_TIMEOUT(push::Fixture::current(), QStringLiteral("mainScreen"), testing::kWaitMs);
            QCOMPARE(ui::Navigator::instance().depth(), 1);
            QTRY_VERIFY_WITH_TIMEOUT(alertTitled("Erfolgreich"), testing::kWaitMs);
            return;
        }
        // Kept as it was, typed work and all; the next link asks again.
        QCOMPARE(ui::Navigator::instance().current(), top);
        QCOMPARE(ui::Navigator::instance().depth(), depth);
        QVERIFY(page->hasUnsavedInput());
        f.links().push("tavrel://topup");
        QTRY_VERIFY_WITH_TIMEOUT(alertTitled(kQuestion), testing::kWaitMs);
        QCOMPARE(f.core.backend.count("GET", "profile"), reloads);
        QCOMPARE(ui::Navigator::instance().current(), top);
    }

    // Any web page can send the link in a loop: while one is handled (asked
    // about, reloading the balance) the others are dropped, and once it is
    // done the next one is handled again.
    void aBurstOfLinksIsHandledOnce_data()
    {
        QTest::addColumn<bool>("typedWork");
        QTest::newRow("nothing typed") << false;
        QTest::newRow("while the question is open") << true;
    }
    void aBurstOfLinksIsHandledOnce()
    {
        QFETCH(bool, typedWork);
        push::Fixture f;
        f.core.signIn();
        f.tavrel().money = 10.0;
        f.core.backend.on("GET", "profile", FakeReply::success({{"money", "10.00"}}));
        QVERIFY(f.start());
        if (typedWork)
            QVERIFY(openTyped(f, QStringLiteral("SSH keys"), QStringLiteral("ssh-ed25519 AAAA")));
        for (int i = 0; i < 30; ++i)
            f.links().push("tavrel://topup");
        if (typedWork) {
            QTRY_VERIFY_WITH_TIMEOUT(alertTitled(kQuestion), testing::kWaitMs);
            QCOMPARE(push::shown().size(), 1);
            for (int i = 0; i < 30; ++i)
                f.links().push("tavrel://topup");
            press(alertTitled(kQuestion), "alertConfirm");
        }
        // Four reloads of an unchanged balance, then the one notice.
        QTRY_COMPARE_WITH_TIMEOUT(push::shown(), QStringList{kProcessing}, testing::kWaitMs);
        QCOMPARE(f.core.backend.count("GET", "profile"), 4);
        QCOMPARE(push::Fixture::current(), QStringLiteral("mainScreen"));

        // Done: the next link is handled (its new stack takes the old notice along).
        f.links().push("tavrel://topup");
        QTRY_COMPARE_WITH_TIMEOUT(f.core.backend.count("GET", "profile"), 8, testing::kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(push::shown(), QStringList{kProcessing}, testing::kWaitMs);
    }

    void rejectedSessionStaysSilent()
    {
        push::Fixture f;
        f.tavrel().accessToken = QStringLiteral("expired-token");
        f.tavrel().twofactorEnabled = QStringLiteral("no");
        f.core.backend.on("GET", "auth/check", FakeReply::error("Unauthenticated.", 401));
        f.links().initialLink = QStringLiteral("tavrel://topup");
        MyApp::run();
        QVERIFY(f.core.backend.waitForRequests(1, testing::kWaitMs));
        QTest::qWait(150); // shows only that nothing follows the answer
        QCOMPARE(f.core.backend.count("GET", "auth/check"), 1);
        QCOMPARE(push::Fixture::current(), QStringLiteral("startScreen"));
        QCOMPARE(f.core.backend.count("GET", "profile"), 0);
        QVERIFY(push::shown().isEmpty());
    }
};

QTEST_MAIN(TestTopUpLink)
#include "test_topup_link.moc"
