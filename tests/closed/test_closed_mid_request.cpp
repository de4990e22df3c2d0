// Every screen that loads or saves, closed while the backend holds its reply:
// popped from the stack, or with the whole window gone. When the reply then
// arrives (success or refusal) nothing crashes, no alert, dialog, toast or
// snackbar appears, the stack is left as the user left it, and no write is
// sent twice.

#include "support/wait_bound.h"
#include "shell_fixture.h"

#include "demo_account.h"
#include "demo_common.h"
#include "demo_routes.h"

#include "screens/dashboard/account/affiliate_edit_screen.h"
#include "screens/dashboard/account/charge_screen.h"
#include "screens/dashboard/components/withdrawal_consent_checkbox.h"
#include "screens/dashboard/account/email_change_screen.h"
#include "screens/dashboard/account/profile_edit_screen.h"
#include "screens/dashboard/domain/domain_dns_screen.h"
#include "screens/dashboard/domain/domain_nameservers_screen.h"
#include "screens/dashboard/gameserver/game_server_console_screen.h"
#include "screens/dashboard/gameserver/game_server_reinstall_screen.h"
#include "screens/dashboard/gameserver/gameserver_backups_screen.h"
#include "screens/dashboard/gameserver/gameserver_file_editor_screen.h"
#include "screens/dashboard/gameserver/gameserver_files_screen.h"
#include "screens/dashboard/gameserver/gameserver_network_screen.h"
#include "screens/dashboard/gameserver/gameserver_schedules_screen.h"
#include "screens/dashboard/hosted/backups_screen.h"
#include "screens/dashboard/order/game_server_order_screen.h"
#include "screens/dashboard/order/kvm_order_screen.h"
#include "screens/dashboard/order/paperless_order_screen.h"
#include "screens/dashboard/rootserver/kvm_backups_screen.h"
#include "screens/dashboard/rootserver/kvm_firewall_screen.h"
#include "screens/dashboard/rootserver/kvm_metrics_screen.h"
#include "screens/dashboard/rootserver/kvm_schedules_screen.h"
#include "screens/dashboard/rootserver/kvm_ssh_keys_screen.h"
#include "screens/dashboard/staff/admin_user_detail_screen.h"
#include "screens/dashboard/tickets/ticket_create_screen.h"
#include "screens/dashboard/tickets/ticket_detail_screen.h"
#include "screens/main/login_username_prompt_screen.h"
#include "screens/main/otp_screen.h"
#include "screens/main/reset_passwort_screen.h"
#include "screens/splash_screen.h"
#include "ui/elided_label.h"
#include "ui/input_field.h"
#include "widget/action_grid.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>
#include <functional>
#include <memory>

using shell::Fixture;
using testing::FakeReply;

namespace {

using Opener = std::function<QWidget *()>;
// Fills in what the save needs and presses its button.
using Trigger = std::function<void(QWidget *screen)>;

// Picks which demo token the case signs in with: staff rows get the staff token and every other
// row the customer token.
enum class Account { customer, staff };

// One screen under test: how to build it, which account and current product it needs, and
// optionally the press whose write is held. The data function turns each row into two or three
// cases.
struct Row {
    // Called once per case, so each case builds a new screen.
    Opener open;
    Account account = Account::customer;
    QString product; // "type:id": loaded as the current product first
    Trigger save;    // empty: the screen's own load is the request held
    // Once its request succeeds, the flow opens the next screen even when
    // the one that started it was closed meanwhile.
    bool navigates = false;
    // The controller itself tells a refusal in a dialog of its own, whatever
    // screen is open: no refused variant.
    bool controllerTellsRefusal = false;
    // Replies of its own beside the demo's.
    std::function<void(testing::FakeBackend &)> script;
};

// Set while a save row runs: the press that saves holds the backend first,
// once the screen's own loads are over (its button is ready).
testing::FakeBackend *g_holdOnPress = nullptr;
// The backend's request count at the moment holdNow ran. The test takes it as its baseline, so the
// requests the screen's loads sent before the press are not counted among the held ones.
int g_countAtHold = 0;

// Called by press and tapTile right before their click. Only the click's own request meets the
// hold. Outside a save row the pointer is null and this does nothing.
void holdNow()
{
    if (g_holdOnPress) {
        g_countAtHold = g_holdOnPress->count();
        g_holdOnPress->hold();
    }
}

// Waits until the named child exists and is visible. It then picks the editor to type into: the
// child itself if it is a line, plain-text or rich-text edit, or else the first line edit or
// plain-text edit inside it, as for a composite input.
void typeInto(QWidget *screen, const char *name, const QString &text)
{
    // Forms that load first are built (or shown) once their load is in.
    QWidget *w = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((w = screen->findChild<QWidget *>(QLatin1String(name))) && w->isVisible(), name,
                              testing::kWaitMs);
    QWidget *target = qobject_cast<QLineEdit *>(w);
    if (!target)
        target = qobject_cast<QPlainTextEdit *>(w);
    if (!target)
        target = qobject_cast<QTextEdit *>(w);
    if (!target)
        target = w->findChild<QLineEdit *>();
    if (!target)
        target = w->findChild<QPlainTextEdit *>();
    // A failed check here returns only from this helper. The caller goes on, and the test itself
    // stops later through currentTestFailed.
    QVERIFY2(target, name);
    target->setFocus();
    // Only line edits are cleared first, so a prefilled line is replaced. Plain and rich text
    // editors get the typed text added to what they already hold.
    if (auto *line = qobject_cast<QLineEdit *>(target))
        line->clear();
    QTest::keyClicks(target, text);
}

// Waits until the named button is both enabled and visible, which is how a save row knows the
// screen's own loads are over. The failure message gives both states and the name of the screen on
// top.
void press(QWidget *screen, const char *name)
{
    auto *button = screen->findChild<QAbstractButton *>(QLatin1String(name));
    QVERIFY2(button, name);
    QTRY_VERIFY2_WITH_TIMEOUT(button->isEnabled() && button->isVisible(),
                              qPrintable(QStringLiteral("%1 enabled %2 visible %3 top %4")
                                             .arg(QLatin1String(name))
                                             .arg(button->isEnabled())
                                             .arg(button->isVisible())
                                             .arg(shell::currentName())),
                              testing::kWaitMs);
    // The hold goes on after the wait and just before the click, so the click's request is the
    // first one held.
    holdNow();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// Builds a trigger that fills the fields in the given order and then presses the button. Field
// names, texts and the button name are captured by value.
Trigger typeAndPress(std::vector<std::pair<const char *, QString>> fields, const char *button)
{
    return [fields, button](QWidget *screen) {
        for (const auto &[name, text] : fields)
            typeInto(screen, name, text);
        press(screen, button);
    };
}

// A tile of the screen's action grid, by its label.
Trigger tapTile(QString label)
{
    // Takes the last tile whose label equals the given text exactly. Unlike press, it does not
    // wait for the tile to be enabled, and it holds the backend right before its click.
    return [label](QWidget *screen) {
        ActionTile *found = nullptr;
        for (ActionTile *tile : screen->findChildren<ActionTile *>())
            if (tile->label()->text() == label)
                found = tile;
        QVERIFY2(found, qPrintable(label));
        holdNow();
        QTest::mouseClick(found, Qt::LeftButton, {}, found->rect().center());
    };
}

// Sets the amount, picks the payment tile whose method property matches and ticks the consent box.
// Only then does it press top up, which waits until that button is enabled.
void topUp(QWidget *screen)
{
    auto *charge = qobject_cast<ChargeScreen *>(screen);
    QVERIFY(charge);
    QLineEdit *amount = charge->amountField();
    amount->setFocus();
    amount->selectAll();
    // Backspace on a full selection empties the field even when an amount was prefilled, so the
    // field ends up holding exactly 20.
    QTest::keyClick(amount, Qt::Key_Backspace);
    QTest::keyClicks(amount, QStringLiteral("20"));
    QPushButton *paypal = nullptr;
    for (QPushButton *tile : charge->methodTiles())
        if (tile->property("method").toString() == QLatin1String("paypal"))
            paypal = tile;
    QVERIFY(paypal);
    QTest::mouseClick(paypal, Qt::LeftButton, {}, paypal->rect().center());
    QCheckBox *consent = charge->consentBox()->checkBox();
    QTest::mouseClick(consent, Qt::LeftButton, {}, consent->rect().center());
    press(screen, "chargeTopUpButton");
}

// Asks for a new address, or (once the demo has a change pending from an
// earlier row) cancels the pending one: a write either way.
void changeEmail(QWidget *screen)
{
    // Waits until either the request button or the code form shows. A visible code form means a
    // change is already pending, so cancel is pressed instead of typing an address.
    auto *request = screen->findChild<QAbstractButton *>(QStringLiteral("requestCodeButton"));
    QTRY_VERIFY_WITH_TIMEOUT(request && (request->isVisible() || screen->findChild<QWidget *>(QStringLiteral("codeForm"))->isVisible()),
                             testing::kWaitMs);
    if (request->isVisible()) {
        typeInto(screen, "newAddressField", QStringLiteral("neu@example.org"));
        press(screen, "requestCodeButton");
    } else {
        press(screen, "cancelChangeButton");
    }
}

// Opener for screens with a default constructor; each call makes a new instance.
template<typename T>
Opener make()
{
    return [] { return new T; };
}

// Opener that asks createScreen for a route's screen, with an optional id such as a ticket number.
Opener destination(Destination d, QString id = {})
{
    return [d, id] { return createScreen(d, id); };
}

// Overlays the user would see: dialogs, toasts, snackbars, stray windows.
QStringList visibleOverlays(const QWidget *window)
{
    QStringList found;
    // Every open dialog counts, whichever window it belongs to. Its label texts are joined with
    // '|' for the failure message.
    for (const ui::Dialog &d : ui::openDialogs()) {
        QStringList texts;
        if (QWidget *w = d->widget())
            for (QLabel *l : w->findChildren<QLabel *>())
                texts << l->text();
        found << QStringLiteral("dialog (%1)").arg(texts.join(u'|'));
    }
    // Any other visible top-level widget counts too. With the main window gone the pointer is
    // null, so every visible top-level widget is reported.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != window)
            found << QStringLiteral("window %1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
    // Toasts and snackbars are looked up by object name inside the main window, and only visible
    // ones count. With the window closed there is nothing to search.
    if (window)
        for (const char *name : {"toast", "topToast", "snackbar"})
            for (QWidget *w : window->findChildren<QWidget *>(QLatin1String(name)))
                if (w->isVisible())
                    found << QString::fromLatin1(name);
    return found;
}

// Replies the client has read, whatever became of their callers.
struct ReadCounter {
    // Counts every finished reply through the manager's finished signal. The connection is tied to
    // guard, so it ends when the counter is destroyed.
    explicit ReadCounter(QNetworkAccessManager *nam) : nam(nam)
    {
        QObject::connect(nam, &QNetworkAccessManager::finished, &guard, [this] { ++read; });
    }
    // A reply the client has started and not yet read. Counting this on the
    // client, not at the server, leaves no gap between one request's reply
    // and the request its caller sends next.
    bool inFlight() const
    {
        // Replies live as children of the manager. One still present and not finished is a reply
        // the client is still waiting on.
        const auto replies = nam->findChildren<QNetworkReply *>();
        return std::any_of(replies.begin(), replies.end(), [](QNetworkReply *r) { return !r->isFinished(); });
    }
    QNetworkAccessManager *nam;
    QObject guard;
    // Compared in the test with the number of client requests the backend recorded.
    int read = 0;
};

// Every method other than GET and HEAD counts as a write, so POST, PUT, PATCH and DELETE are all
// checked for duplicates at the end.
bool isWrite(const QString &method) { return method != QLatin1String("GET") && method != QLatin1String("HEAD"); }

// Requests that went through the controller's client (the reachability
// probe and the avatar image bring their own).
int clientRequests(const testing::FakeBackend &backend)
{
    // HEAD requests and the avatar path are left out so the count matches what ReadCounter sees.
    // For example, three GETs, one HEAD and one avatar GET give 3.
    int n = 0;
    for (const testing::RecordedRequest &r : backend.requests())
        n += r.method != QLatin1String("HEAD") && r.path != QLatin1String("demo/avatar");
    return n;
}

} // namespace

// Lets a Row sit in a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Row)

class TestClosedMidRequest : public QObject {
    Q_OBJECT
private slots:
    void closedScreenIgnoresLateReply_data();
    void closedScreenIgnoresLateReply();
};

// Each row becomes up to three cases: popped with a success reply, popped with a 422 refusal, and
// window closed with a success reply. The refusal case is left out when the controller shows
// refusals in its own dialog.
void TestClosedMidRequest::closedScreenIgnoresLateReply_data()
{
    QTest::addColumn<Row>("row");
    QTest::addColumn<bool>("closeWindow");
    QTest::addColumn<bool>("refused");

    // Current products in type:id form. The test splits them at the colon and loads that product
    // before the screen opens.
    const QString kvm = QStringLiteral("kvm:1001");
    const QString game = QStringLiteral("gameserver:2001");
    const QString domain = QStringLiteral("domain:3001");
    const QString matrix = QStringLiteral("matrix:4001");
    const QString web = QStringLiteral("paperless:5001");
    const Account staff = Account::staff;

    // Row fields follow the struct order: opener, account, product, trigger, navigates,
    // controllerTellsRefusal, script. Fields left out take their defaults.
    const std::vector<std::pair<const char *, Row>> rows = {
        // Start, sign-in and the main screen.
        {"start", {make<SplashScreen>(), Account::customer, {}, {}, true}},
        {"login", {destination(Destination::login), Account::customer, {},
                   typeAndPress({{"identifierField", QString::fromStdString(demo::kLogin)},
                                 {"passwordField", QString::fromStdString(demo::kPassword)}},
                                "loginButton"),
                   true}},
        {"second factor", {make<OTPScreen>(), Account::customer, {},
                           typeAndPress({{"codeField", QStringLiteral("123456")}}, "otpButton"), true}},
        {"login name", {make<LoginUsernamePromptScreen>(), Account::customer, {},
                        typeAndPress({{"usernameField", QStringLiteral("mia-b")}}, "saveButton")}},
        {"reset password", {make<ResetPasswortScreen>(), Account::customer, {},
                            typeAndPress({{"identifierField", QStringLiteral("demo@tavrel.example")}}, "resetButton"),
                            false, true}},
        {"main", {destination(Destination::main)}},
        // Account.
        {"security", {destination(Destination::security)}},
        {"charge top up", {destination(Destination::charge), Account::customer, {}, topUp}},
        {"transactions", {destination(Destination::transactions)}},
        {"email change", {make<EmailChangeScreen>()}},
        {"email change request", {make<EmailChangeScreen>(), Account::customer, {}, changeEmail}},
        {"profile edit", {make<ProfileEditScreen>()}},
        {"profile edit save", {make<ProfileEditScreen>(), Account::customer, {}, [](QWidget *s) { press(s, "saveButton"); }}},
        {"affiliate edit save", {make<AffiliateEditScreen>(), Account::customer, {},
                                 typeAndPress({{"affiliateIdField", QStringLiteral("mia-neu")}}, "affiliateSave")}},
        // Orders and renewal.
        {"game server order", {make<GameServerOrderScreen>()}},
        {"root server order", {make<KvmOrderScreen>()}},
        {"paperless order", {make<PaperlessOrderScreen>()}},
        {"renew", {destination(Destination::renew), Account::customer, kvm,
                   [](QWidget *s) { press(s, "renewSubmit"); }}},
        // Tickets.
        {"tickets", {destination(Destination::tickets)}},
        {"ticket create", {make<TicketCreateScreen>()}},
        {"ticket create send", {make<TicketCreateScreen>(), Account::customer, {},
                                typeAndPress({{"ticketTitle", QStringLiteral("Frage")},
                                              {"ticketMessage", QStringLiteral("Wie geht das?")}},
                                             "ticketSubmit")}},
        {"ticket detail", {[] { return new TicketDetailScreen(QStringLiteral("1047")); }}},
        {"ticket reply", {[] { return new TicketDetailScreen(QStringLiteral("1047")); }, Account::customer, {},
                          typeAndPress({{"ticketReply", QStringLiteral("Danke!")}}, "ticketSend")}},
        // Root server.
        {"root server backup", {destination(Destination::productKvm), Account::customer, kvm,
                                tapTile(QStringLiteral("Backup erstellen"))}},
        {"root server restart", {destination(Destination::productKvm), Account::customer, kvm,
                                 tapTile(QStringLiteral("Neustarten"))}},
        {"root server backups", {make<KvmBackupsScreen>(), Account::customer, kvm}},
        {"root server firewall", {make<KvmFirewallScreen>(), Account::customer, kvm}},
        {"root server metrics", {make<KvmMetricsScreen>(), Account::customer, kvm}},
        {"root server schedules", {make<KvmSchedulesScreen>(), Account::customer, kvm}},
        {"root server ssh keys save", {make<KvmSshKeysScreen>(), Account::customer, kvm,
                                       typeAndPress({{"kvmSshKeysInput", QStringLiteral("ssh-ed25519 AAAA mia")}},
                                                    "kvmSshKeysSave")}},
        // Game server.
        {"game server restart", {destination(Destination::productGameserver), Account::customer, game,
                                 tapTile(QStringLiteral("Neustarten"))}},
        // The demo answers 503 (the maintenance alert) without its console
        // server: a console address that refuses instead.
        {"game server console", {make<GameServerConsoleScreen>(), Account::customer, game, {}, false, false,
                                 [](testing::FakeBackend &b) {
                                     // Registers the console address for product 2001, the id in
                                     // game. The address it returns points the screen at a console
                                     // that refuses the connection.
                                     b.handle(QStringLiteral("GET"), QStringLiteral("products/gameserver/2001/console"),
                                              [](const testing::RecordedRequest &) {
                                                  return FakeReply::success(
                                                      {{"url", "ws://127.0.0.1:9/"}, {"token", "demo"}});
                                              });
                                 }}},
        {"game server reinstall", {make<GameServerReinstallScreen>(), Account::customer, game}},
        {"game server backups", {make<GameServerBackupsScreen>(), Account::customer, game}},
        {"game server files", {make<GameServerFilesScreen>(), Account::customer, game}},
        {"game server file", {[] { return new GameServerFileEditorScreen(QStringLiteral("/server.properties")); },
                              Account::customer, game}},
        {"game server file save", {[] { return new GameServerFileEditorScreen(QStringLiteral("/server.properties")); },
                                   Account::customer, game,
                                   typeAndPress({{"fileEditor", QStringLiteral("x")}}, "editorSave")}},
        {"game server network", {make<GameServerNetworkScreen>(), Account::customer, game}},
        {"game server schedules", {make<GameServerSchedulesScreen>(), Account::customer, game}},
        // Domain.
        {"domain dns", {make<DomainDnsScreen>(), Account::customer, domain}},
        {"domain nameservers", {make<DomainNameserversScreen>(), Account::customer, domain}},
        {"domain nameservers save", {make<DomainNameserversScreen>(), Account::customer, domain,
                                     [](QWidget *s) { press(s, "nameserverSave"); }}},
        // Hosted products.
        {"matrix backup", {destination(Destination::productMatrix), Account::customer, matrix,
                           tapTile(QStringLiteral("Backup erstellen"))}},
        {"matrix backups", {make<MatrixBackupsScreen>(), Account::customer, matrix}},
        {"paperless backup", {destination(Destination::productWeb), Account::customer, web,
                              tapTile(QStringLiteral("Backup erstellen"))}},
        {"paperless backups", {make<PaperlessBackupsScreen>(), Account::customer, web}},
        // Staff.
        {"staff tickets", {destination(Destination::adminTickets), staff}},
        {"staff ticket", {destination(Destination::adminTicketDetail, QStringLiteral("2101")), staff}},
        {"staff ticket reply", {destination(Destination::adminTicketDetail, QStringLiteral("2101")), staff, {},
                                typeAndPress({{"adminTicketReply", QStringLiteral("Wir schauen nach.")}},
                                             "adminTicketSend")}},
        {"staff users", {destination(Destination::adminUsers), staff}},
        {"staff user", {[] { return new AdminUserDetailScreen(QStringLiteral("4711")); }, staff}},
        {"staff hosts", {destination(Destination::adminHosts), staff}},
    };

    for (const auto &[name, row] : rows) {
        // Case names join the row name and the variant, for example "login, popped, refused".
        QTest::addRow("%s, popped", name) << row << false << false;
        if (!row.controllerTellsRefusal)
            QTest::addRow("%s, popped, refused", name) << row << false << true;
        QTest::addRow("%s, window closed", name) << row << true << false;
    }
}

void TestClosedMidRequest::closedScreenIgnoresLateReply()
{
    QFETCH(Row, row);
    QFETCH(bool, closeWindow);
    QFETCH(bool, refused);

    // A new fixture for each case. The row's own script is installed after the demo replies.
    Fixture f;
    demo::install(f.backend());
    if (row.script)
        row.script(f.backend());
    Tavrel *t = f.tavrel();
    ReadCounter replies(t->client->inner());
    // Signs in by setting the token directly rather than through the login screens.
    t->accessToken = QString::fromStdString(row.account == Account::staff ? demo::kStaffToken : demo::kToken);
    t->twofactorEnabled = QStringLiteral("no");
    // The profile, and the product for rows that have one, load before any screen opens. A task
    // that fails, or yields no value, fails the case here.
    QVERIFY(testing::runTask(t->getProfileData()).value_or(false));
    if (!row.product.isEmpty()) {
        // For "kvm:1001" the parts are kvm and 1001, passed as id first and type second.
        const QStringList parts = row.product.split(QLatin1Char(':'));
        QVERIFY(testing::runTask(t->getProductData(parts[1], parts[0])).value_or(false));
    }
    // Every request sent has been answered and read.
    auto quiet = [&] {
        // Quiet needs all three conditions. A request can be recorded before its reply is read, or
        // its reply read before the caller sends the next request.
        return f.backend().heldCount() == 0 && !replies.inFlight() && replies.read == clientRequests(f.backend());
    };

    // A plain label as the only screen underneath. After popping, the test can check that the
    // stack is back to exactly this root.
    auto *root = new QLabel(QStringLiteral("root"));
    root->setObjectName(QStringLiteral("root"));
    ui::Navigator::instance().replaceAll(root);
    Fixture::settle();
    // Lets whatever the startup and the root caused finish first, so none of it is taken for the
    // screen's requests.
    QTRY_VERIFY_WITH_TIMEOUT(quiet(), testing::kWaitMs);

    // For a load row the backend is held before the screen exists, so its first load is held;
    // before is the count just ahead of it.
    int before = f.backend().count();
    if (!row.save)
        f.backend().hold();
    QPointer<QWidget> screen = row.open();
    QVERIFY(screen);
    ui::Navigator::instance().pushScreen(screen);
    Fixture::settle();
    // The global is set only around the trigger, so holdNow in press or tapTile holds the backend
    // at the click and nowhere else.
    if (row.save) {
        // The screen's own loads first (its button is ready), then the save
        // meets the held backend.
        g_holdOnPress = &f.backend();
        row.save(screen);
        g_holdOnPress = nullptr;
        // The baseline moves to the count at the press, so the loads that came earlier are not
        // expected to be held.
        before = g_countAtHold;
        // A helper whose check failed returns only from itself; stopping here keeps the case from
        // going on as if the press had happened.
        if (QTest::currentTestFailed())
            return;
    }
    // At least one request must now be held. sent minus before is how many requests must later be
    // released.
    QTRY_VERIFY_WITH_TIMEOUT(f.backend().heldCount() > 0, testing::kWaitMs);
    const int sent = f.backend().count();

    // Closing the window destroys it together with the screen. Popping instead first requires the
    // screen to be on top, then goes back to the root.
    if (closeWindow) {
        f.ui.window.reset();
    } else {
        QCOMPARE(shell::current(), screen.data());
        ui::Navigator::instance().back();
    }
    Fixture::settle();

    // An empty optional lets the held requests get their normal replies; otherwise each gets a 422
    // error.
    f.backend().release(refused ? std::optional(FakeReply::error(QStringLiteral("Abgelehnt"), 422)) : std::nullopt);
    // Waits until every request held since the baseline has been released and the client is quiet
    // again.
    QTRY_VERIFY_WITH_TIMEOUT(f.backend().releasedCount() >= sent - before && quiet(), testing::kWaitMs);
    // The callers resume a loop turn after their reply; anything they start
    // must be over too. A short wait only shows that nothing more happens.
    Fixture::settle();
    // Fifty milliseconds give any late follow-up request a chance to be sent before quiet is
    // checked a second time.
    QTest::qWait(50);
    QTRY_VERIFY_WITH_TIMEOUT(quiet(), testing::kWaitMs);

    // Flows that move on after success may leave their next screen on top. Only the main screen,
    // the login screen or the root is allowed, and no dialog may be open.
    if (row.navigates) {
        // No alert; the next screen of the flow (or the root) is on top.
        QVERIFY(ui::openDialogs().isEmpty());
        // The screen itself must be destroyed or off the stack.
        QVERIFY(screen.isNull() || !ui::Navigator::instance().isOpen(screen));
        if (!closeWindow && shell::current() != root)
            QVERIFY2(shell::currentName() == QLatin1String("mainScreen")
                         || shell::currentName() == QLatin1String("loginScreen"),
                     qPrintable(shell::currentName()));
        // A refused flow that stayed on the root may show no overlay of any kind.
        if (!closeWindow && refused && shell::current() == root)
            QVERIFY2(visibleOverlays(f.ui.window.get()).isEmpty(), qPrintable(visibleOverlays(f.ui.window.get()).join(u',')));
    } else if (closeWindow) {
        // With the window closed, no overlay may remain anywhere, and the screen must have been
        // destroyed with the window.
        QVERIFY2(visibleOverlays(f.ui.window.get()).isEmpty(), qPrintable(visibleOverlays(f.ui.window.get()).join(u',')));
        QVERIFY(screen.isNull());
    } else {
        QVERIFY2(visibleOverlays(f.ui.window.get()).isEmpty(), qPrintable(visibleOverlays(f.ui.window.get()).join(u',')));
        QCOMPARE(ui::Navigator::instance().depth(), 1);
        QCOMPARE(shell::current(), root);
    }
    // Counts each write by method and path over the whole case, loads included. Any key seen more
    // than once means that write went out twice.
    QHash<QString, int> writes;
    for (const testing::RecordedRequest &r : f.backend().requests())
        if (isWrite(r.method))
            ++writes[r.method + QLatin1Char(' ') + r.path];
    for (auto it = writes.cbegin(); it != writes.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key()));
}

QTEST_MAIN(TestClosedMidRequest)
#include "test_closed_mid_request.moc"
