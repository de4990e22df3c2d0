// A "topup" link after a payment, when the session check cannot say who is
// signed in: nothing opens, but the user hears that the payment is on its way.
// Any web page can send the link: it never throws away what the user typed
// without asking, and a burst of links is handled one at a time.

#include "support/wait_bound.h"
#include "push_fixture.h"

#include "main.h"
#include "plugins/file_picker.h"
#include "screens/dashboard/gameserver/gameserver_files_screen.h"
#include "screens/main/login_screen.h"
#include "screens/dashboard/account/affiliate_edit_screen.h"
#include "screens/dashboard/account/charge_screen.h"
#include "screens/dashboard/account/email_change_screen.h"
#include "screens/dashboard/account/profile_edit_screen.h"
#include "screens/dashboard/components/growing_text_edit.h"
#include "screens/dashboard/components/withdrawal_consent_checkbox.h"
#include "screens/dashboard/domain/domain_dns_screen.h"
#include "screens/dashboard/domain/domain_nameservers_screen.h"
#include "screens/dashboard/gameserver/game_server_reinstall_screen.h"
#include "screens/dashboard/gameserver/gameserver_file_editor_screen.h"
#include "screens/dashboard/order/components/order_form.h"
#include "screens/dashboard/order/game_server_order_screen.h"
#include "screens/dashboard/order/server_order_screen.h"
#include "screens/dashboard/rootserver/kvm_ssh_keys_screen.h"
#include "screens/dashboard/staff/admin_ticket_detail_screen.h"
#include "screens/dashboard/staff/admin_users_screen.h"
#include "screens/dashboard/tickets/ticket_create_screen.h"
#include "screens/dashboard/tickets/ticket_detail_screen.h"
#include "ui/controls.h"
#include "ui/input_field.h"
#include "ui/page.h"
#include "ui/spinner.h"
#include "ui/unsaved_input.h"
#include "widget/tap_area.h"
#include "widget/text_field_widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QToolButton>

using testing::FakeReply;
using Json = api::Json;

namespace {

// The exact entry push::shown() records for the notice that the payment is still being processed,
// in its "alert:title|message" form; the failed-session and burst tests compare the whole shown
// list against this one entry.
const QString kProcessing = QStringLiteral(
    "alert:Wird noch verarbeitet|Deine Zahlung wird noch verarbeitet. Dein Guthaben aktualisiert sich in Kürze "
    "automatisch.");

// Scans the open dialogs in their listed order and returns the first whose widget holds a QLabel
// named alertTitle with exactly this text; dialogs without a widget are skipped. A null Dialog
// comes back when none matches, so callers can use the result directly as a condition inside
// QVERIFY and QTRY loops.
ui::Dialog alertTitled(const QString &title)
{
    for (const ui::Dialog &d : ui::openDialogs()) {
        auto *label = d->widget() ? d->widget()->findChild<QLabel *>(QStringLiteral("alertTitle")) : nullptr;
        if (label && label->text() == title)
            return d;
    }
    return {};
}

// Title of the discard question the link raises when screens hold typed work; the tests find the
// question by this title alone.
const QString kQuestion = QStringLiteral("Ungespeicherte Änderungen verwerfen?");

// Clicks the button with the given object name in the dialog's widget. If the dialog or button is
// missing, QVERIFY records the failure and returns from this helper only, so nothing is clicked
// and the calling test carries on.
void press(const ui::Dialog &d, const char *button)
{
    auto *b = d && d->widget() ? d->widget()->findChild<QPushButton *>(QLatin1String(button)) : nullptr;
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Ticket 7 as both the customer and staff endpoints return it: one message from customer 42,
// enough for either detail screen to finish loading and show its reply field.
const Json kConversation{{"id", 7},
                         {"title", "Server down"},
                         {"status", "open"},
                         {"category", "Technik"},
                         {"customer", {{"id", 42}, {"name", "Mia"}, {"email", "mia@example.org"}}},
                         {"messages", Json::array({{{"user", {{"id", 42}, {"name", "Mia"}}}, {"message", "Hilfe"}}})}};

// Where a row's text went: the screen on the stack, the field, and the sheet
// or prompt the field is in (none for a field of the screen).
struct Typed {
    // The page pushed on the navigator stack; tests compare it with the current screen, and send()
    // looks up its buttons and form through it.
    QWidget *screen = nullptr;
    // Guarded pointer, so it reads null once the field is destroyed, for example when the link
    // replaces the stack; tests check it again after sending.
    QPointer<QWidget> input;
    // Null for a field that sits on the screen itself.
    ui::Dialog dialog;
    // The toolkit's file dialog the field is in, over the window.
    QPointer<QFileDialog> fileDialog;
};

QString textOf(const QWidget *input)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(input))
        return line->text();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(input))
        return plain->toPlainText();
    return QStringLiteral("<none>");
}

// The last entry of ui::openDialogs(), or nullptr when no dialog is open.
ui::Dialog newestDialog()
{
    const QList<ui::Dialog> open = ui::openDialogs();
    return open.isEmpty() ? nullptr : open.last();
}

// Taps the button of the newest dialog, once it shows one of that name.
void pressInNewest(const char *button)
{
    // Set inside the wait condition itself, so it holds the button once the loop succeeds.
    QPushButton *b = nullptr;
    // The wait runs in a lambda so a timeout returns from the lambda alone; b then stays null and
    // the click below is skipped.
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(
            newestDialog() && newestDialog()->widget()
                && (b = newestDialog()->widget()->findChild<QPushButton *>(QLatin1String(button))),
            testing::kWaitMs);
    }();
    if (b)
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// Sends what the row typed, as the user does, and waits for the success.
void send(push::Fixture &f, const QString &screen, Typed &typed)
{
    // Fake backend whose request counts the checks below read.
    testing::FakeBackend &b = f.core.backend;
    // Chooses PayPal, ticks the withdrawal consent, then presses the top-up button; the POST reply
    // registered in openTyped carries the checkout URL that must reach the URL opener.
    if (screen == QLatin1String("top-up amount")) {
        auto *s = qobject_cast<ChargeScreen *>(typed.screen);
        // Clicks every method tile whose "method" property is "paypal".
        for (QPushButton *tile : s->methodTiles())
            if (tile->property("method").toString() == QLatin1String("paypal"))
                QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        QTest::mouseClick(s->consentBox()->checkBox(), Qt::LeftButton, {},
                          s->consentBox()->checkBox()->rect().center());
        QTest::mouseClick(s->topUpButton(), Qt::LeftButton, {}, s->topUpButton()->rect().center());
        // The payment page opened in the browser; the screen stays, amount and all.
        QTRY_COMPARE_WITH_TIMEOUT(f.core.plugins.urlOpener->launched, QStringList{"https://pay.example/c/1"},
                                  testing::kWaitMs);
    } else if (screen == QLatin1String("reinstall variables")) {
        // Submits the reinstall, confirms it in the dialog that appears, and waits for the success
        // alert; exactly one POST may have gone out.
        QTest::mouseClick(typed.screen->findChild<QPushButton *>(QStringLiteral("reinstallSubmit")), Qt::LeftButton);
        pressInNewest("alertConfirm");
        QTRY_VERIFY_WITH_TIMEOUT(alertTitled("Neuinstallation gestartet"), testing::kWaitMs);
        QCOMPARE(b.count("POST", "products/gameserver/77/reinstall"), 1);
    } else if (screen == QLatin1String("e-mail change")) {
        // Asks for a confirmation code to the typed address and waits for the "Code gesendet"
        // alert.
        QTest::mouseClick(typed.screen->findChild<QPushButton *>(QStringLiteral("requestCodeButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(alertTitled("Code gesendet"), testing::kWaitMs);
    } else if (screen == QLatin1String("sign-in")) {
        // The real main screen, as after every sign-in.
        f.realMain = true;
        // The identifier was typed by openTyped; the password is typed here into the QLineEdit
        // inside passwordField.
        QWidget *password = typed.screen->findChild<QWidget *>(QStringLiteral("passwordField"))->findChild<QLineEdit *>();
        QTest::keyClicks(password, QStringLiteral("geheim"));
        QTest::mouseClick(typed.screen->findChild<QPushButton *>(QStringLiteral("loginButton")), Qt::LeftButton);
        // Waits until the navigator's current screen is a ui::Page that the fixture reports as
        // mainScreen.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ui::Page *>(ui::Navigator::instance().current())
                                     && push::Fixture::current() == QLatin1String("mainScreen"),
                                 testing::kWaitMs);
        // The login screen must stay directly beneath the main screen, at index depth - 2 of the
        // stack.
        QCOMPARE(ui::Navigator::instance().screens().value(ui::Navigator::instance().depth() - 2), typed.screen);
        // The main screen's own profile load is in (it asks for the rest after it).
        QTRY_VERIFY_WITH_TIMEOUT(b.count("GET", "affiliate") >= 1, testing::kWaitMs);
    } else if (screen == QLatin1String("order form")) {
        // The order screen's form is the game-server form because openTyped selected tab 2; the
        // consent row is tapped before ordering so the order can go out.
        auto *form = qobject_cast<GameServerOrderScreen *>(qobject_cast<ServerOrderScreen *>(typed.screen)->form());
        form->consent()->row()->tap();
        QTest::mouseClick(form->orderButton(), Qt::LeftButton);
        // The success alert stays until "Okay", the typed name behind it.
        QTRY_VERIFY_WITH_TIMEOUT(alertTitled("Bestellt"), testing::kWaitMs);
    } else {
        // Unknown row names fail the test; QFAIL returns from send only, which is why the caller
        // checks currentTestFailed() afterward.
        QFAIL(qPrintable(QStringLiteral("no send for ") + screen));
    }
}

// The screen of a row, opened on the stack and loaded (with its sheet or
// prompt open for the rows of one); typed into as a user does unless typed is
// empty.
Typed openTyped(push::Fixture &f, const QString &screen, const QString &typed)
{
    // Each branch below registers the backend replies its screen loads, pushes the screen, and
    // waits inside a lambda, because a QTRY timeout returns and this function returns a Typed.
    testing::FakeBackend &b = f.core.backend;
    // Set by the branches whose screen is a ui::Page; the prompt and order form branches fill
    // out.screen directly.
    ui::Page *page = nullptr;
    Typed out;
    // Product 77's file content is served so the editor opens /server.properties with it and
    // becomes visible.
    if (screen == QLatin1String("file editor")) {
        f.tavrel().productId = QStringLiteral("77");
        b.on("GET", "products/gameserver/77/files/content", FakeReply::success({{"contents", "motd=Hallo\n"}}));
        auto *s = new GameServerFileEditorScreen(QStringLiteral("/server.properties"));
        ui::Navigator::instance().pushScreen(s);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(s->editor()->isVisible(), testing::kWaitMs); }();
        page = s;
        out.input = s->editor();
    } else if (screen == QLatin1String("customer reply") || screen == QLatin1String("staff note")) {
        // Both ticket screens share TicketConversationScreen; only the endpoint and concrete class
        // differ between the two rows.
        const bool staff = screen == QLatin1String("staff note");
        b.on("GET", staff ? "admin/tickets/7" : "tickets/7", FakeReply::success(kConversation));
        TicketConversationScreen *s = staff ? static_cast<TicketConversationScreen *>(
                                                  new AdminTicketDetailScreen(QStringLiteral("7")))
                                            : new TicketDetailScreen(QStringLiteral("7"));
        ui::Navigator::instance().pushScreen(s);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(s->replyField()->isVisible(), testing::kWaitMs); }();
        page = s;
        out.input = s->replyField();
    } else if (screen.startsWith(QLatin1String("new ticket"))) {
        b.on("GET", "tickets/meta",
             FakeReply::success({{"categories", Json::array({{{"slug", "technical"}, {"name", "Technik"}}})},
                                 {"priorities", {{"normal", "Normal"}}},
                                 {"services", Json::array()}}));
        auto *s = new TicketCreateScreen;
        ui::Navigator::instance().pushScreen(s);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(s->submitButton() && s->submitButton()->isVisible(), testing::kWaitMs); }();
        page = s;
        out.input = screen.endsWith(QLatin1String("message")) ? static_cast<QWidget *>(s->messageField())
                                                               : s->titleField();
    } else if (screen == QLatin1String("profile")) {
        // The field labelled "Vorname" is the one typed into; the screen loads its data through
        // the GET profile reply the test registered.
        auto *s = new ProfileEditScreen;
        ui::Navigator::instance().pushScreen(s);
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(s->field(QStringLiteral("Vorname")) && s->field(QStringLiteral("Vorname"))->isVisible(),
                                     testing::kWaitMs);
        }();
        page = s;
        out.input = s->field(QStringLiteral("Vorname"))->field();
    } else if (screen == QLatin1String("SSH keys")) {
        // No wait here: for typed rows the visibility wait at the end covers it, and untouched
        // rows need only the pointers.
        auto *s = new KvmSshKeysScreen;
        ui::Navigator::instance().pushScreen(s);
        page = s;
        out.input = s->editor();
    } else if (screen == QLatin1String("nameservers")) {
        // Product 3001 with one nameserver; the first input is used once loading ends and the
        // inputs exist.
        f.tavrel().productId = QStringLiteral("3001");
        b.on("GET", "domains/3001/nameservers", FakeReply::success({{"nameservers", {"ns1.example.com"}}}));
        auto *s = new DomainNameserversScreen;
        ui::Navigator::instance().pushScreen(s);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!s->isLoading() && !s->inputs().isEmpty(), testing::kWaitMs); }();
        page = s;
        out.input = s->inputs().first();
    } else if (screen == QLatin1String("affiliate ID")) {
        // The affiliate link is set before the screen is pushed, so the ID field starts filled
        // from it.
        f.tavrel().affiliateLink = QStringLiteral("https://portal.tavrel.example/r/mia");
        auto *s = new AffiliateEditScreen;
        ui::Navigator::instance().pushScreen(s);
        page = s;
        out.input = s->idField()->field();
    } else if (screen == QLatin1String("DNS record sheet")) {
        // An empty record list, then the add button opens the record form as a sheet; that sheet
        // is the newest dialog.
        f.tavrel().productId = QStringLiteral("3001");
        b.on("GET", "domains/3001/dns-records", FakeReply::success(Json::array()));
        auto *s = new DomainDnsScreen;
        ui::Navigator::instance().pushScreen(s);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(s->addButton()->isVisible(), testing::kWaitMs); }();
        QTest::mouseClick(s->addButton(), Qt::LeftButton);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(s->openForm(), testing::kWaitMs); }();
        page = s;
        // If the form never opened, input stays null and the test's own QVERIFY on it fails.
        out.input = s->openForm() ? s->openForm()->nameInput() : nullptr;
        out.dialog = newestDialog();
    } else if (screen == QLatin1String("voucher prompt") || screen == QLatin1String("top-up amount")) {
        // Both rows use the charge screen: the top-up row types into its amount field, the voucher
        // row into the code field of the prompt opened by the voucher button.
        auto *s = new ChargeScreen;
        ui::Navigator::instance().pushScreen(s);
        page = s;
        if (screen == QLatin1String("top-up amount")) {
            // Registered here so that send() for the "top-up amount, sent" row receives the
            // checkout URL it waits for.
            b.on("POST", "billing/topup", FakeReply::success({{"checkout_url", "https://pay.example/c/1"}}));
            out.input = s->amountField();
        } else {
            [&] { QTRY_VERIFY_WITH_TIMEOUT(s->voucherButton()->isVisible(), testing::kWaitMs); }();
            QTest::mouseClick(s->voucherButton(), Qt::LeftButton);
            [&] { QTRY_VERIFY_WITH_TIMEOUT(newestDialog(), testing::kWaitMs); }();
            out.dialog = newestDialog();
            out.input = out.dialog->widget()->findChild<QLineEdit *>(QStringLiteral("voucherCode"));
        }
    } else if (screen == QLatin1String("prefilled prompt")) {
        // The kit's prompt as the renames open it: the current name in it.
        ui::Navigator::instance().pushScreen(push::named(QStringLiteral("renaming")));
        // A prompt that opens already holding a name; the "untouched" row checks that this preset
        // text alone counts as no typed work.
        ui::TextPromptOptions options;
        options.title = QStringLiteral("Umbenennen");
        options.text = QStringLiteral("server.properties");
        options.confirmText = QStringLiteral("Speichern");
        ui::promptText(options);
        // The screen is set directly, since page stays null on this branch.
        out.screen = ui::Navigator::instance().current();
        out.dialog = newestDialog();
        out.input = out.dialog ? out.dialog->widget()->findChild<QLineEdit *>(QStringLiteral("promptInput")) : nullptr;
    } else if (screen == QLatin1String("order form")) {
        // An empty product list and one package with one configurable variable, so the game-server
        // form reaches its form state; the order POST answers with id 9.
        b.on("GET", "products", FakeReply::success(Json::array()));
        b.on("GET", "products/gameserver/packages",
             FakeReply::success({{"packages",
                                  Json::array({{{"id", 1},
                                                {"name", "Minecraft"},
                                                {"price", "7.50"},
                                                {"customer_configurable_variables",
                                                 Json::array({{{"key", "MOTD"}, {"description", "Nachricht"},
                                                               {"value", "Hallo"}}})}}})}}));
        b.on("POST", "products/gameserver/order", FakeReply::success({{"id", 9}}));
        auto *s = new ServerOrderScreen;
        ui::Navigator::instance().pushScreen(s);
        // Tab 2 is the tab whose form casts to GameServerOrderScreen.
        s->selectTab(2);
        auto *form = qobject_cast<GameServerOrderScreen *>(s->form());
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(form && form->state() == OrderForm::State::form && form->nameField()->isVisible(),
                                     testing::kWaitMs);
        }();
        out.screen = s;
        out.input = form->nameField();
    } else if (screen == QLatin1String("reinstall variables")) {
        // One variable, MOTD, with current value "Hallo"; the rows type " neu" into its field
        // after that value.
        f.tavrel().productId = QStringLiteral("77");
        b.on("GET", "products/gameserver/77/reinstall",
             FakeReply::success({{"variables", Json::array({{{"env_variable", "MOTD"}, {"name", "Nachricht"}}})},
                                 {"current_values", {{"MOTD", "Hallo"}}}}));
        b.on("POST", "products/gameserver/77/reinstall", FakeReply::success());
        auto *s = new GameServerReinstallScreen;
        ui::Navigator::instance().pushScreen(s);
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(s->findChild<ui::InputField *>() && s->findChild<ui::InputField *>()->isVisible(),
                                     testing::kWaitMs);
        }();
        page = s;
        out.input = s->findChild<ui::InputField *>();
    } else if (screen == QLatin1String("e-mail change")) {
        // An empty address record lets the screen finish loading; the POST backs the "sent" row's
        // code request.
        b.on("GET", "profile/email", FakeReply::success(Json::object()));
        b.on("POST", "profile/email", FakeReply::success());
        auto *s = new EmailChangeScreen;
        ui::Navigator::instance().pushScreen(s);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!s->isLoading(), testing::kWaitMs); }();
        page = s;
        out.input = s->findChild<QLineEdit *>(QStringLiteral("newAddressField"));
    } else if (screen == QLatin1String("sign-in")) {
        // The login and profile replies let send() complete a real sign-in; the rows type the
        // identifier here.
        b.on("POST", "auth/login", FakeReply::success({{"access_token", "test-token"}}));
        b.on("GET", "profile",
             FakeReply::success({{"money", "25.00"}, {"firstname", "Mia"}, {"login_username", "mia"}}));
        auto *s = new LoginScreen;
        ui::Navigator::instance().pushScreen(s);
        page = s;
        out.input = s->findChild<QWidget *>(QStringLiteral("identifierField"))->findChild<QLineEdit *>();
    } else if (screen == QLatin1String("upload picker")) {
        // Product 77 with no files; the upload button has to be visible before it is clicked.
        f.tavrel().productId = QStringLiteral("77");
        b.on("GET", "products/gameserver/77/files", FakeReply::success({{"files", Json::array()}}));
        auto *s = new GameServerFilesScreen;
        ui::Navigator::instance().pushScreen(s);
        auto *upload = s->findChild<QToolButton *>(QStringLiteral("filesUpload"));
        [&] { QTRY_VERIFY_WITH_TIMEOUT(upload && upload->isVisible(), testing::kWaitMs); }();
        // The host's own picker, its dialog over the window.
        auto *picker = new plugins::FilePickerPlugin(&f.core.messenger, MyApp::instance(), MyApp::instance());
        QTest::mouseClick(upload, Qt::LeftButton);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(picker->openDialog() && picker->openDialog()->isVisible(), testing::kWaitMs); }();
        page = s;
        out.fileDialog = picker->openDialog();
        out.input = out.fileDialog ? out.fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
    } else if (screen == QLatin1String("staff user search")) {
        // Both the list and the search return nothing; the row checks that typing a search raises
        // no question.
        b.on("GET", "admin/users", FakeReply::success({{"users", Json::array()}}));
        b.on("GET", "admin/users/search", FakeReply::success(Json::array()));
        auto *s = new AdminUsersScreen;
        ui::Navigator::instance().pushScreen(s);
        page = s;
        out.input = s->findChild<QLineEdit *>(QStringLiteral("adminUserSearch"));
    }
    // Branches that used page report it as the screen; the others already set out.screen.
    if (page)
        out.screen = page;
    // Typing happens only when a field was found and the row has text, after the field is visible
    // and focused, as a user would type; untouched rows leave fields as loaded.
    if (out.input && !typed.isEmpty()) {
        [&] { QTRY_VERIFY_WITH_TIMEOUT(out.input->isVisible(), testing::kWaitMs); }();
        out.input->setFocus();
        QTest::keyClicks(out.input, typed);
    }
    return out;
}

// After the stack was replaced: no file dialog is left over the window, which
// takes clicks (the balance alert's "Okay"), and nothing was uploaded.
void takesClicksAfterward(push::Fixture &f, const Typed &at)
{
    // The file dialog is either hidden or already destroyed, so the QPointer reads null.
    QTRY_VERIFY_WITH_TIMEOUT(!at.fileDialog || !at.fileDialog->isVisible(), testing::kWaitMs);
    // With no modal widget the window receives the click on the alert below.
    QVERIFY(!QApplication::activeModalWidget());
    // The balance rose from 10 to 25, so the success alert must be open.
    const ui::Dialog done = alertTitled("Erfolgreich");
    QVERIFY(done);
    press(done, "alertConfirm");
    QTRY_VERIFY_WITH_TIMEOUT(!done->isOpen(), testing::kWaitMs);
    // Closing the picker with the stack must not have started an upload to product 77.
    QCOMPARE(f.core.backend.count("POST", "products/gameserver/77/files/upload"), 0);
}

} // namespace

// Each case builds its own fixture, pushes the link through the fixture's link source and watches
// the stack, the backend's request counts and push::shown().
class TestTopUpLink : public QObject {
    Q_OBJECT
private slots:
    // The start screen's first navigation is behind us in these cases.
    void initTestCase() { splashNavigationDone().complete(); }

    // Three ways the session check can fail without saying who is signed in.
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
            // A Tavrel aimed at a base URL nothing answers; the global pointer is moved to the new
            // instance so code using the global reaches the same object.
            f.core.tavrel = std::make_unique<Tavrel>(nullptr, testing::deadBaseUrl());
            ::tavrel = f.core.tavrel.get();
        } else if (failure == "maintenance") {
            // A 503 with a maintenance message, which the app answers with the "Wartungsmodus"
            // alert dismissed below.
            f.core.backend.on("GET", "auth/check", FakeReply::error("Wir warten gerade den Shop.", 503));
        } else {
            // An HTML page instead of the expected reply, as a proxy error page would send.
            f.core.backend.on("GET", "auth/check", FakeReply::html());
        }
        // Token and two-factor setting make the start look signed in, so the session check runs
        // and fails.
        f.tavrel().accessToken = QStringLiteral("test-token");
        f.tavrel().twofactorEnabled = QStringLiteral("no");
        f.tavrel().money = 10.0;
        // The link that starts the application: nothing to race with the listener.
        f.links().initialLink = QStringLiteral("tavrel://topup");
        MyApp::run();
        // A second screen on top of the start one, which is why depth must still be 2 afterward.
        ui::Navigator::instance().pushScreen(push::named("topUpScreen"));
        if (failure == "maintenance") {
            QTRY_VERIFY_WITH_TIMEOUT(alertTitled("Wartungsmodus"), testing::kWaitMs);
            QTest::mouseClick(alertTitled("Wartungsmodus")->widget()->findChild<QPushButton *>("alertConfirm"),
                              Qt::LeftButton);
        }
        // The processing notice must be the one and only shown entry.
        QTRY_COMPARE_WITH_TIMEOUT(push::shown(), QStringList{kProcessing}, testing::kWaitMs);
        // Whether anyone is signed in is unknown: the stack stays, no reloads.
        QCOMPARE(push::Fixture::current(), QStringLiteral("topUpScreen"));
        QCOMPARE(ui::Navigator::instance().depth(), 2);
        QCOMPARE(f.core.backend.count("GET", "profile"), 0);
        // The failed check must not sign the user out.
        QCOMPARE(f.tavrel().accessToken.value(), QStringLiteral("test-token"));
    }

    // Typed work on a screen of the stack: the link asks first and replaces
    // the screens only on "Verwerfen"; without typed work it asks nothing.
    void typedWorkIsNotDiscardedUnasked_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer"); // empty: no question
        // The same typed change answered three ways: discard replaces the stack, while cancel and
        // a tap beside the question both keep it.
        QTest::newRow("file editor, changed, discard") << "file editor" << "x" << "alertConfirm";
        QTest::newRow("file editor, changed, cancel") << "file editor" << "x" << "alertCancel";
        QTest::newRow("file editor, changed, tap beside") << "file editor" << "x" << "beside";
        QTest::newRow("file editor, unchanged") << "file editor" << "" << "";
        QTest::newRow("customer reply, typed") << "customer reply" << "Danke!" << "alertCancel";
        // Whitespace alone counts as nothing typed, so no question is asked.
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
        // The ", below" suffix pushes another screen over the typed one before the link arrives.
        QTest::newRow("typed work below the top screen") << "customer reply, below" << "Danke!" << "alertCancel";
        // Screens that say nothing themselves: the kit looks at their fields,
        // and at the fields of open sheets and prompts.
        QTest::newRow("DNS record sheet, typed, cancel") << "DNS record sheet" << "blog" << "alertCancel";
        QTest::newRow("DNS record sheet, typed, discard") << "DNS record sheet" << "blog" << "alertConfirm";
        QTest::newRow("DNS record sheet, untouched") << "DNS record sheet" << "" << "";
        QTest::newRow("voucher prompt, typed, cancel") << "voucher prompt" << "DEMO10" << "alertCancel";
        QTest::newRow("voucher prompt, typed, discard") << "voucher prompt" << "DEMO10" << "alertConfirm";
        QTest::newRow("voucher prompt, untouched") << "voucher prompt" << "" << "";
        QTest::newRow("prefilled prompt, untouched") << "prefilled prompt" << "" << "";
        QTest::newRow("prefilled prompt, typed") << "prefilled prompt" << "2" << "alertCancel";
        QTest::newRow("order form, server name typed, cancel") << "order form" << "Mein MC" << "alertCancel";
        QTest::newRow("order form, server name typed, discard") << "order form" << "Mein MC" << "alertConfirm";
        QTest::newRow("order form, untouched") << "order form" << "" << "";
        // The ", sent" suffix submits the typed work through send() first; work that was sent asks
        // nothing.
        QTest::newRow("order form, ordered") << "order form, sent" << "Mein MC" << "";
        QTest::newRow("top-up amount, typed") << "top-up amount" << "25" << "alertCancel";
        QTest::newRow("top-up amount, typed and paid") << "top-up amount, sent" << "25" << "";
        QTest::newRow("reinstall variables, typed") << "reinstall variables" << " neu" << "alertCancel";
        QTest::newRow("reinstall variables, typed and sent") << "reinstall variables, sent" << " neu" << "";
        QTest::newRow("e-mail change, address typed") << "e-mail change" << "neu@example.org" << "alertCancel";
        QTest::newRow("e-mail change, address sent") << "e-mail change, sent" << "neu@example.org" << "";
        // A search is no work to lose.
        QTest::newRow("staff user search, typed") << "staff user search" << "Anna" << "";
        // The sign-in that was sent stays beneath the main screen, which
        // nothing leaves by going back.
        QTest::newRow("sign-in, signed in") << "sign-in, sent" << "mia" << "";
        // The upload picker's dialog goes with the screens; a name typed
        // into it asks first.
        QTest::newRow("upload picker, nothing typed") << "upload picker" << "" << "";
        // The name typed into the picker's own file dialog counts as typed work like a screen
        // field.
        QTest::newRow("upload picker, name typed, cancel") << "upload picker" << "welt.zip" << "alertCancel";
        QTest::newRow("upload picker, name typed, discard") << "upload picker" << "welt.zip" << "alertConfirm";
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
        // Suffixes are cut off at the first comma, for example "customer reply, below" yields
        // "customer reply" and "order form, sent" yields "order form".
        const bool below = screen.endsWith(QLatin1String(", below"));
        const bool sent = screen.endsWith(QLatin1String(", sent"));
        const QString kind = below || sent ? screen.section(QLatin1Char(','), 0, 0) : screen;
        Typed at = openTyped(f, kind, typed);
        // Both are needed for every row; a missing field means the screen never finished loading.
        QVERIFY(at.screen && at.input);
        if (sent) {
            send(f, kind, at);
            // Failures inside send() return only from send(), so the test stops here on them.
            if (QTest::currentTestFailed())
                return;
            // The field must survive sending, since the screen stays on the stack.
            QVERIFY(at.input);
        }
        f.tavrel().money = 10.0; // the profile screen's own load read 25
        // The page on top answers for its own fields, the kit for the open
        // dialogs and the screens beneath too.
        if (auto *page = qobject_cast<ui::Page *>(at.screen);
            page && !at.dialog && !at.fileDialog && page == ui::Navigator::instance().current())
            QCOMPARE(page->hasUnsavedInput(), !answer.isEmpty());
        // The kit's view across all screens and dialogs must agree with the row: an empty answer
        // means no typed work.
        QCOMPARE(ui::screensHoldUnsavedInput(), !answer.isEmpty());
        if (below)
            ui::Navigator::instance().pushScreen(push::named("onTop"));
        // Snapshot before the link, compared with the state after a cancel.
        QWidget *top = ui::Navigator::instance().current();
        const int depth = ui::Navigator::instance().depth();
        const int reloads = f.core.backend.count("GET", "profile");
        const QString text = textOf(at.input);

        // A link arriving while the app runs, not the launching one.
        f.links().push("tavrel://topup");
        // Without typed work the link replaces the whole stack with the main screen and confirms
        // the payment without asking.
        if (answer.isEmpty()) {
            // A sign-in has its main screen on top already: the new stack tells.
            QTRY_COMPARE_WITH_TIMEOUT(ui::Navigator::instance().depth(), 1, testing::kWaitMs);
            QCOMPARE(push::Fixture::current(), QStringLiteral("mainScreen"));
            QTRY_VERIFY_WITH_TIMEOUT(alertTitled("Erfolgreich"), testing::kWaitMs);
            QVERIFY(!alertTitled(kQuestion));
            QVERIFY(!at.dialog || !at.dialog->isOpen());
            takesClicksAfterward(f, at);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(alertTitled(kQuestion), testing::kWaitMs);
        const ui::Dialog question = alertTitled(kQuestion);
        // The question's two buttons must carry these labels.
        QCOMPARE(question->widget()->findChild<QPushButton *>("alertConfirm")->text(), QStringLiteral("Verwerfen"));
        QCOMPARE(question->widget()->findChild<QPushButton *>("alertCancel")->text(), QStringLiteral("Abbrechen"));
        // Nothing happens before the answer.
        QCOMPARE(ui::Navigator::instance().current(), top);
        // No balance reload is requested before the answer.
        QCOMPARE(f.core.backend.count("GET", "profile"), reloads);
        QVERIFY(!at.dialog || at.dialog->isOpen());
        // A file dialog would keep the window from taking the answer.
        QVERIFY(!QApplication::activeModalWidget());
        // A click at (5, 5) inside the question's widget stands for a tap beside the box; it takes
        // the same path as cancel below.
        if (answer == QLatin1String("beside"))
            QTest::mouseClick(question->widget(), Qt::LeftButton, {}, QPoint(5, 5));
        else
            press(question, qPrintable(answer));
        QTRY_VERIFY_WITH_TIMEOUT(!question->isOpen(), testing::kWaitMs);

        // Discard: one main screen, any sheet closed, then the success alert.
        if (answer == QLatin1String("alertConfirm")) {
            QTRY_COMPARE_WITH_TIMEOUT(push::Fixture::current(), QStringLiteral("mainScreen"), testing::kWaitMs);
            QCOMPARE(ui::Navigator::instance().depth(), 1);
            QVERIFY(!at.dialog || !at.dialog->isOpen());
            QTRY_VERIFY_WITH_TIMEOUT(alertTitled("Erfolgreich"), testing::kWaitMs);
            takesClicksAfterward(f, at);
            return;
        }
        // Kept as it was, open sheet and typed work and all, and the payment
        // is still confirmed; the next link asks again.
        QTRY_VERIFY_WITH_TIMEOUT(alertTitled("Erfolgreich"), testing::kWaitMs);
        // The link still reloads once and confirms the payment: the stored balance was 10, the
        // reply says 25.
        QCOMPARE(f.core.backend.count("GET", "profile"), reloads + 1);
        QCOMPARE(ui::Navigator::instance().current(), top);
        QCOMPARE(ui::Navigator::instance().depth(), depth);
        QVERIFY(!at.dialog || at.dialog->isOpen());
        // The file dialog is back, visible and modal again after stepping aside during the
        // question.
        QVERIFY(!at.fileDialog || (at.fileDialog->isVisible() && QApplication::activeModalWidget() == at.fileDialog));
        QVERIFY(at.input);
        QCOMPARE(textOf(at.input), text);
        // The text is unchanged, so the typed characters must still be in it.
        QVERIFY(textOf(at.input).contains(typed));
        QVERIFY(ui::screensHoldUnsavedInput());
        // The next link asks again and requests no reload before the answer.
        f.links().push("tavrel://topup");
        QTRY_VERIFY_WITH_TIMEOUT(alertTitled(kQuestion), testing::kWaitMs);
        QCOMPARE(f.core.backend.count("GET", "profile"), reloads + 1);
        QCOMPARE(ui::Navigator::instance().current(), top);
    }

    // The balance the link found is the one it compares with: a reload that
    // lands while the session is checked or the question is open (the top-up
    // screen's own, after the payment) counts as the payment.
    void aReloadBeforeTheConfirmationCounts_data()
    {
        // Whether the other reload lands during the held session check or during the question.
        QTest::addColumn<bool>("question");
        QTest::newRow("during the session check") << false;
        QTest::newRow("while the question is open") << true;
    }
    void aReloadBeforeTheConfirmationCounts()
    {
        QFETCH(bool, question);
        push::Fixture f;
        f.core.signIn();
        f.tavrel().money = 10.0;
        // Stored 10 and reply 25: whatever reload runs first makes the balance 25.
        f.core.backend.on("GET", "profile", FakeReply::success({{"money", "25.00"}}));
        QVERIFY(f.start());
        if (question)
            QVERIFY(openTyped(f, QStringLiteral("SSH keys"), QStringLiteral("ssh-ed25519 AAAA")).screen);
        else
            f.core.backend.hold();
        f.links().push("tavrel://topup");
        if (question)
            QTRY_VERIFY_WITH_TIMEOUT(alertTitled(kQuestion), testing::kWaitMs);
        else
            QTRY_COMPARE_WITH_TIMEOUT(f.core.backend.heldCount(), 1, testing::kWaitMs);
        // The link has not yet requested the profile at this point.
        QCOMPARE(f.core.backend.count("GET", "profile"), 0);
        // Another screen's reload sets the stored balance to 25 before the link's own reload.
        f.tavrel().money = 25.0; // another screen's reload came back
        if (question)
            press(alertTitled(kQuestion), "alertConfirm");
        else
            f.core.backend.release();
        // The link compares its reload's 25 with the 10 it found at the start, not with the 25 set
        // meanwhile, so it reports success rather than processing; a single profile request was
        // made.
        QTRY_VERIFY_WITH_TIMEOUT(alertTitled("Erfolgreich"), testing::kWaitMs);
        QVERIFY(!alertTitled("Wird noch verarbeitet"));
        QCOMPARE(f.core.backend.count("GET", "profile"), 1);
    }

    // The picker steps aside while the question is open; when its screens go
    // another way meanwhile (a sign-out), it goes with them.
    void aPickerSetAsideGoesWithItsScreens()
    {
        push::Fixture f;
        f.core.signIn();
        // Stored and served balance are both 10, so only the picker matters here.
        f.core.backend.on("GET", "profile", FakeReply::success({{"money", "10.00"}}));
        QVERIFY(f.start());
        Typed at = openTyped(f, QStringLiteral("upload picker"), QStringLiteral("welt.zip"));
        QVERIFY(at.fileDialog);
        f.links().push("tavrel://topup");
        QTRY_VERIFY_WITH_TIMEOUT(alertTitled(kQuestion), testing::kWaitMs);
        const ui::Dialog question = alertTitled(kQuestion);
        // The stack is replaced behind the open question, as a sign-out does.
        ui::Navigator::instance().replaceAll(push::named("startScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(!question->isOpen(), testing::kWaitMs);
        // The picker's dialog is destroyed with its screens, so the guarded pointer reads null and
        // no modal widget is left.
        QTRY_VERIFY_WITH_TIMEOUT(!at.fileDialog, testing::kWaitMs);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(push::Fixture::current(), QStringLiteral("startScreen"));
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
        // Stored 10 and served 10.00, so every reload finds the balance unchanged.
        f.core.backend.on("GET", "profile", FakeReply::success({{"money", "10.00"}}));
        QVERIFY(f.start());
        if (typedWork)
            QVERIFY(openTyped(f, QStringLiteral("SSH keys"), QStringLiteral("ssh-ed25519 AAAA")).screen);
        // Thirty links at once; only the first is handled.
        for (int i = 0; i < 30; ++i)
            f.links().push("tavrel://topup");
        if (typedWork) {
            QTRY_VERIFY_WITH_TIMEOUT(alertTitled(kQuestion), testing::kWaitMs);
            // The burst produced one shown entry in total, not one per link.
            QCOMPARE(push::shown().size(), 1);
            // Links arriving while the question is open are dropped as well.
            for (int i = 0; i < 30; ++i)
                f.links().push("tavrel://topup");
            press(alertTitled(kQuestion), "alertConfirm");
        }
        // Four reloads of an unchanged balance, then the one notice.
        QTRY_COMPARE_WITH_TIMEOUT(push::shown(), QStringList{kProcessing}, testing::kWaitMs);
        // Four unchanged reloads, then the processing notice; no other link added a reload.
        QCOMPARE(f.core.backend.count("GET", "profile"), 4);
        QCOMPARE(push::Fixture::current(), QStringLiteral("mainScreen"));

        // Done: the next link is handled (its new stack takes the old notice along).
        f.links().push("tavrel://topup");
        // A link after the first one finished is handled again: four more reloads bring the count
        // from 4 to 8.
        QTRY_COMPARE_WITH_TIMEOUT(f.core.backend.count("GET", "profile"), 8, testing::kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(push::shown(), QStringList{kProcessing}, testing::kWaitMs);
    }

    // An expired token that the session check rejects with 401.
    void rejectedSessionStaysSilent()
    {
        push::Fixture f;
        f.tavrel().accessToken = QStringLiteral("expired-token");
        f.tavrel().twofactorEnabled = QStringLiteral("no");
        f.core.backend.on("GET", "auth/check", FakeReply::error("Unauthenticated.", 401));
        f.links().initialLink = QStringLiteral("tavrel://topup");
        MyApp::run();
        // Waits for the one session check the launch sends.
        QVERIFY(f.core.backend.waitForRequests(1, testing::kWaitMs));
        // After the 401 no profile load, no notice and no navigation from the start screen may
        // follow.
        QTest::qWait(150); // shows only that nothing follows the answer
        QCOMPARE(f.core.backend.count("GET", "auth/check"), 1);
        QCOMPARE(push::Fixture::current(), QStringLiteral("startScreen"));
        QCOMPARE(f.core.backend.count("GET", "profile"), 0);
        QVERIFY(push::shown().isEmpty());
    }
};

// Runs the test functions in order within one process.
QTEST_MAIN(TestTopUpLink)
#include "test_topup_link.moc"
