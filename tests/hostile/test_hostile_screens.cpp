// The screens against a backend that misbehaves: the start with a stored
// token, the sign-in, the dashboard, the product list, one product, and one
// write of each area, each through a dropped, stalled, trickled, cut short,
// 50 MB or wrongly typed reply. Nothing crashes, the window keeps turning
// while a reply hangs, the user sees the screen's own failure text, no
// request is sent twice, and the screen works once the backend does.

#include "support/core_fixture.h"
#include "support/fake_backend.h"
#include "support/test_helpers.h"
#include "support/test_window.h"

#include "hostile_modes.h"

#include "main.h"
#include "screens/dashboard/components/services.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/dashboard/account/charge_screen.h"
#include "screens/dashboard/account/profile_edit_screen.h"
#include "screens/dashboard/domain/domain_dns_screen.h"
#include "screens/dashboard/gameserver/product_gameserver_screen.h"
#include "screens/dashboard/components/withdrawal_consent_checkbox.h"
#include "screens/dashboard/order/components/order_form.h"
#include "screens/dashboard/order/game_server_order_screen.h"
#include "screens/dashboard/order/server_order_screen.h"
#include "screens/dashboard/rootserver/product_kvm_screen.h"
#include "screens/dashboard/staff/admin_ticket_detail_screen.h"
#include "screens/dashboard/components/growing_text_edit.h"
#include "screens/dashboard/tickets/ticket_detail_screen.h"
#include "screens/main/components/side_menu.h"
#include "screens/main/login_screen.h"
#include "screens/main/main_screen.h"
#include "screens/splash_screen.h"
#include "platform/serial_queue.h"
#include "tavrel.h"
#include "ui/spinner.h"
#include "ui/clock.h"
#include "ui/controls.h"
#include "ui/elided_label.h"
#include "ui/input_field.h"
#include "ui/list_view.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "widget/action_grid.h"
#include "widget/tap_area.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using testing::FakeBackend;
using testing::FakeReply;
using hostile::Mode;
using hostile::modeName;
using hostile::replyFor;
using Json = api::Json;

namespace {

// The dashboard and start steps count as a success only when the drawer menu shows the first and
// last name from this profile, so the dashboard step first seeds other names that a reply not
// applied would leave standing.
const Json kProfile{{"money", "12.50"},         {"firstname", "Mia"},        {"lastname", "Berger"},
                    {"email", "mia@example.org"}, {"login_username", "mia"}, {"support_pin", "4711"},
                    {"tickets", 3}};
// Two products, so the product list step, which seeds only the first, sees the row count move from
// 1 to 2 only when a reply is applied; the one-product step serves only the first entry, so the
// first row always opens the kvm route.
const Json kProducts = Json::array({{{"id", 12}, {"type", "kvm"}, {"status", "active"}, {"name", "Frankfurt"}},
                                    {{"id", 7}, {"type", "gameserver"}, {"status", "active"}, {"name", "Survival"}}});
// Served on the route fetched when the first product is tapped; the root server power step counts
// a further fetch of it as a sign of success.
const Json kKvm{{"id", 12},        {"name", "Frankfurt"},     {"expire_at", "2027-01-31"}, {"status", "active"},
                {"price", "14.99"}, {"type", "kvm"},          {"ip", "203.0.113.10"}};
const Json kGameserver{{"id", 7}, {"name", "Survival"}, {"status", "active"}, {"price", "9.50"},
                       {"expire_at", "2027-02-01"}};
// Loaded through the controller before the DNS screen opens, since the DNS step asserts that this
// load returns true.
const Json kDomain{{"id", 3001}, {"name", "example.de"}, {"status", "active"}, {"price", "12.00"},
                   {"expire_at", "2027-08-01"}, {"type", "domain"}};
// Builds count A records with ids and names numbered from 1, so dnsRecords(2) gives r1 and r2; the
// GET route answers 2 and the POST route 3, and a write is seen to succeed when the screen's list
// grows from 2 to 3.
Json dnsRecords(int count)
{
    Json list = Json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back({{"id", i}, {"type", "A"}, {"name", "r" + std::to_string(i)}, {"value", "203.0.113.5"}});
    return list;
}
// One message, served to both the customer and the staff ticket detail routes, whose success
// checks each count a fetch of it.
const Json kTicket{{"id", 7},
                   {"title", "Server down"},
                   {"status", "open"},
                   {"category", "Technik"},
                   {"messages", Json::array({{{"user", {{"id", 42}, {"name", "Mia"}}}, {"message", "Hilfe"}}})}};

// Every route the steps need, answered plainly.
void scriptPlain(FakeBackend &b)
{
    b.acceptSession();
    b.on("GET", "profile", FakeReply::success(kProfile));
    b.on("GET", "products", FakeReply::success(kProducts));
    // The one-product step waits for a request on this route as the sign that the main screen has
    // started its loads before it taps a row.
    b.on("GET", "affiliate", FakeReply::success({{"link", "x"}, {"clicks", 1}, {"money", "1.00"}}));
    b.on("POST", "auth/login", FakeReply::success({{"access_token", "neu"}}));
    b.on("GET", "products/kvm/12", FakeReply::success(kKvm));
    b.on("GET", "products/gameserver/7", FakeReply::success(kGameserver));
    b.on("GET", "tickets/7", FakeReply::success(kTicket));
    // Writes that return no data are answered with a bare success, the same reply the steps with
    // null data turn back into after a fault.
    b.on("POST", "tickets/7/reply", FakeReply::success());
    b.on("POST", "profile", FakeReply::success());
    b.on("POST", "products/kvm/12/power", FakeReply::success());
    b.on("POST", "products/gameserver/7/power", FakeReply::success());
    b.on("POST", "billing/voucher/redeem", FakeReply::success({{"balance", "20.00"}}));
    b.on("GET", "admin/tickets/7", FakeReply::success(kTicket));
    b.on("GET", "products/gameserver/packages",
         FakeReply::success({{"packages", Json::array({{{"id", 2}, {"name", "Valheim"}, {"price", 5},
                                                        {"customer_configurable_variables", Json::array()}}})}}));
    b.on("POST", "products/gameserver/order", FakeReply::success({{"id", 9}}));
    b.on("GET", "products/domain/3001", FakeReply::success(kDomain));
    // Reading answers two records and writing answers three, so the DNS screen's record count
    // tells which reply it has applied.
    b.on("GET", "domains/3001/dns-records", FakeReply::success(dnsRecords(2)));
    b.on("POST", "domains/3001/dns-records", FakeReply::success(dnsRecords(3)));
    b.on("POST", "admin/tickets/7/reply", FakeReply::success());
}

// A window, the fake plug-ins, and a controller on a backend of its own that
// can go away (the only end of a stalled reply: requests have no time-out).
struct Fx {
    // Holds the plug-ins and stores; its controller is replaced in the constructor so that it
    // talks to this fixture's backend.
    testing::CoreFixture core;
    // Held by pointer so that a stalled reply can be ended by destroying the server, then replaced
    // on the same port by restartBackend.
    std::unique_ptr<FakeBackend> backend = std::make_unique<FakeBackend>();
    testing::UiWindow ui{1280, 860};

    Fx()
    {
        // Screens reach the controller through the global, so it must point at this one before any
        // screen is built.
        core.tavrel = std::make_unique<Tavrel>(nullptr, backend->baseUrl());
        ::tavrel = core.tavrel.get();
        core.tavrel->loginUsernamePromptDismissed = true;
        // Scripted after the controller exists; road() then swaps the single route under test for
        // its faulty reply.
        scriptPlain(*backend);
    }
    // The body runs before the members are destroyed, so the wait happens while window and backend
    // still exist; its result is dropped, so a queue still busy after kWaitMs does not fail the
    // row.
    ~Fx()
    {
        ui::closeOpenDialogs();
        (void)QTest::qWaitFor([this] { return t()->findChild<platform::SerialQueue *>()->idle(); }, testing::kWaitMs);
    }
    Tavrel *t() const { return core.tavrel.get(); }

    // Gives the controller a stored token with two-factor off; the start step relies on this token
    // to send its session check from the splash screen.
    void signIn()
    {
        t()->accessToken = QStringLiteral("test-token");
        t()->twofactorEnabled = QStringLiteral("no");
    }
    // The old server closes its connections; a new one takes its port.
    void restartBackend()
    {
        const int port = backend->port();
        backend.reset();
        backend = std::make_unique<FakeBackend>(port);
        // A failed QVERIFY here returns from this method only, skipping the scripting; callers
        // check currentTestFailed afterwards.
        QVERIFY(backend->port() == port);
        scriptPlain(*backend);
    }
};

// The top screen of the navigator; currentName gives an empty string when there is none, so name
// checks then fail instead of crashing.
QWidget *current() { return ui::Navigator::instance().current(); }
QString currentName() { return current() ? current()->objectName() : QString(); }

template<typename T>
T *push(T *screen)
{
    // Processing events once lets the new screen be shown before the caller looks for its
    // children.
    ui::Navigator::instance().pushScreen(screen);
    QApplication::processEvents();
    return screen;
}

// Whether any label on screen (alerts and snackbars included) reads text.
bool shows(const QString &text)
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *l = qobject_cast<QLabel *>(w); l && l->isVisible() && l->text() == text)
            return true;
    return false;
}

void click(QWidget *w)
{
    // A null widget fails the test and returns from click only; the caller's lambda goes on, and
    // road() sees the failure through the predicates.
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

ActionTile *tile(ActionGrid *grid, const QString &label)
{
    // A missing grid or an unmatched label gives nullptr, which click then reports as a failure.
    if (grid)
        for (ActionTile *t : grid->tiles())
            if (t->label()->text() == label)
                return t;
    return nullptr;
}

QLineEdit *edit(QWidget *screen, const char *field)
{
    // The field name is the objectName of a container, and the QLineEdit inside it is returned; a
    // missing screen or field gives nullptr.
    QWidget *f = screen ? screen->findChild<QWidget *>(QLatin1String(field)) : nullptr;
    return f ? f->findChild<QLineEdit *>() : nullptr;
}

MainScreen *mainScreen() { return qobject_cast<MainScreen *>(current()); }
QString menuName() { return mainScreen() ? mainScreen()->drawerMenu()->nameLabel()->text() : QString(); }
// -1 when the top screen is not the main screen, so the checks for 1 or 2 rows cannot pass by
// accident.
int listRows() { return mainScreen() ? mainScreen()->dashboard()->services()->model()->rowCount() : -1; }

void tapFirstProduct()
{
    QVERIFY(mainScreen());
    Services *s = mainScreen()->dashboard()->services();
    // The model may fill after the screen opens, so at least one row must appear before its
    // rectangle is used.
    QTRY_COMPARE_WITH_TIMEOUT(s->model()->rowCount() > 0, true, testing::kWaitMs);
    const QModelIndex index = s->model()->index(0, 0);
    QTest::mouseClick(s->rowsView(), Qt::LeftButton, {}, s->rowsView()->visualRect(index).center());
}

// One road of the user: opening it (which may send the request already),
// the press that sends it, what failure and success look like.
struct Step {
    const char *name;
    QString method, path; // the request that meets the broken backend
    Json data;            // its plain success data
    // Builds the screen; for steps without act it also sends the request, and road() calls it
    // again to recover.
    std::function<void(Fx &)> open;
    std::function<void(Fx &)> act; // none: opening sends it
    // Polled by road(); failed must hold once a broken reply has been handled, succeeded once a
    // plain one has.
    std::function<bool(Fx &)> failed;
    std::function<bool(Fx &)> succeeded;
    // For such steps failed checks that the seeded state is unchanged, which holds before the
    // reply too, so road() waits for the replies to finish first.
    bool quietFailure = false; // the screen shows nothing on failure: checked after a pause
};

const std::vector<Step> &steps()
{
    // Built once; road_data stores the index into this list, not the step.
    static const std::vector<Step> all = {
        {"start with a stored token", "GET", "auth/check", nullptr,
         [](Fx &f) {
             f.signIn();
             // The splash screen starts from the stored token, so its session check is the request
             // that meets the fault; failing sends the user to the login screen with no dialog
             // left open.
             ui::Navigator::instance().replaceAll(new SplashScreen);
         },
         {},
         [](Fx &) { return currentName() == QLatin1String("loginScreen") && ui::openDialogs().isEmpty(); },
         [](Fx &) { return mainScreen() && menuName() == QLatin1String("Mia Berger"); }},

        {"sign-in", "POST", "auth/login", {{"access_token", "neu"}},
         [](Fx &) {
             auto *login = new LoginScreen;
             ui::Navigator::instance().replaceAll(login);
             QApplication::processEvents();
             QLineEdit *id = edit(login, "identifierField");
             QLineEdit *pw = edit(login, "passwordField");
             QVERIFY(id && pw);
             // Each field is focused before typing so the key clicks reach it; a missing field
             // fails the row through the QVERIFY above, which road() checks after open.
             id->setFocus();
             QTest::keyClicks(id, QStringLiteral("mia"));
             pw->setFocus();
             QTest::keyClicks(pw, QStringLiteral("geheim"));
         },
         [](Fx &) { click(current()->findChild<QPushButton *>(QStringLiteral("loginButton"))); },
         [](Fx &) { return shows(QStringLiteral("Benutzername / E-Mail oder Passwort falsch")); },
         [](Fx &f) { return mainScreen() && f.t()->accessToken.value() == QLatin1String("neu"); }},

        {"dashboard", "GET", "profile", kProfile,
         [](Fx &f) {
             f.signIn();
             // Names that the profile reply would overwrite, so the menu shows them only while the
             // load has failed.
             f.t()->firstname = QStringLiteral("Alt");
             f.t()->lastname = QStringLiteral("Kunde");
             ui::Navigator::instance().replaceAll(new MainScreen);
         },
         {},
         [](Fx &) { return mainScreen() && menuName() == QLatin1String("Alt Kunde") && ui::openDialogs().isEmpty(); },
         [](Fx &) { return menuName() == QLatin1String("Mia Berger"); }, true},

        {"product list", "GET", "products", kProducts,
         [](Fx &f) {
             f.signIn();
             f.t()->products = QList<Produkt>{Produkt::fromJson(kProducts[0])};
             ui::Navigator::instance().replaceAll(new MainScreen);
         },
         {},
         [](Fx &) { return listRows() == 1 && ui::openDialogs().isEmpty(); },
         [](Fx &) { return listRows() == 2; }, true},

        {"one product", "GET", "products/kvm/12", kKvm,
         [](Fx &f) {
             f.signIn();
             // Kept real for this step so the failure snackbar is still on screen when polled;
             // cleanup sets the scale back for later rows.
             ui::clock::setScale(1); // the snackbar stays its 3 s
             f.t()->products = QList<Produkt>{Produkt::fromJson(kProducts[0])};
             // Only the kvm product is listed, so the first row opens products/kvm/12.
             f.backend->off("GET", "products");
             f.backend->on("GET", "products", FakeReply::success(Json::array({kProducts[0]})));
             ui::Navigator::instance().replaceAll(new MainScreen);
             QTRY_VERIFY_WITH_TIMEOUT(f.backend->count("GET", "affiliate") >= 1, testing::kWaitMs);
         },
         [](Fx &) { tapFirstProduct(); },
         [](Fx &) { return mainScreen() && shows(QStringLiteral("Es ist ein Fehler aufgetreten")); },
         [](Fx &) { return currentName() == QLatin1String("productKvmScreen"); }},

        {"account: profile save", "POST", "profile", nullptr,
         [](Fx &f) {
             f.signIn();
             // A plain label as the root, so the screen under test is pushed above it rather than
             // being the only screen.
             ui::Navigator::instance().replaceAll(new QLabel(QStringLiteral("Start")));
             auto *s = push(new ProfileEditScreen);
             // The save button shows only once the screen has finished loading, so the press is
             // not made on an empty form.
             QTRY_VERIFY_WITH_TIMEOUT(s->findChild<QPushButton *>(QStringLiteral("saveButton"))->isVisible(),
                                      testing::kWaitMs);
         },
         [](Fx &) { click(current()->findChild<QPushButton *>(QStringLiteral("saveButton"))); },
         [](Fx &) { return shows(QStringLiteral("Profil Daten konnten nicht gespeichert werden")); },
         [](Fx &) { return shows(QStringLiteral("Profil Daten gespeichert")); }},

        {"account: voucher", "POST", "billing/voucher/redeem", {{"balance", "20.00"}},
         [](Fx &f) {
             f.signIn();
             ui::Navigator::instance().replaceAll(new QLabel(QStringLiteral("Start")));
             push(new ChargeScreen);
         },
         [](Fx &) {
             // Recovery runs act again, so an alert left by the failure is closed before the
             // voucher dialog opens; the last open dialog is then taken as the voucher dialog.
             ui::closeOpenDialogs();
             click(current()->findChild<QPushButton *>(QStringLiteral("chargeVoucherButton")));
             const QList<ui::Dialog> open = ui::openDialogs();
             QVERIFY(!open.isEmpty());
             auto *code = open.last()->widget()->findChild<QLineEdit *>(QStringLiteral("voucherCode"));
             QVERIFY(code);
             code->setFocus();
             QTest::keyClicks(code, QStringLiteral("WINTER"));
             click(open.last()->widget()->findChild<QPushButton *>(QStringLiteral("voucherRedeem")));
         },
         [](Fx &) { return shows(QStringLiteral("Gutschein konnte nicht eingelöst werden.")); },
         [](Fx &) { return shows(QString::fromUtf8("Neuer Kontostand: 20.00€")); }},

        {"order: game server", "POST", "products/gameserver/order", {{"id", 9}},
         [](Fx &f) {
             f.signIn();
             ui::Navigator::instance().replaceAll(new QLabel(QStringLiteral("Start")));
             auto *s = push(new ServerOrderScreen);
             // The order form is reached through the tab at index 2, then the row waits until the
             // form has left its loading state before typing and ticking the consent.
             s->selectTab(2);
             auto *form = qobject_cast<GameServerOrderScreen *>(s->form());
             QVERIFY(form);
             QTRY_VERIFY_WITH_TIMEOUT(form->state() == OrderForm::State::form, testing::kWaitMs);
             form->nameField()->setFocus();
             QTest::keyClicks(form->nameField(), QStringLiteral("Mein Valheim"));
             form->consent()->row()->tap();
         },
         [](Fx &) { click(static_cast<ServerOrderScreen *>(current())->form()->orderButton()); },
         [](Fx &) { return shows(QStringLiteral("Der GameServer konnte nicht erstellt werden.")); },
         [](Fx &) { return shows(QStringLiteral("Dein GameServer wird jetzt eingerichtet.")); }},

        {"support: ticket reply", "POST", "tickets/7/reply", nullptr,
         [](Fx &f) {
             f.signIn();
             ui::Navigator::instance().replaceAll(new QLabel(QStringLiteral("Start")));
             auto *s = push(new TicketDetailScreen(QStringLiteral("7")));
             // The reply field is filled only after the ticket has loaded, so the load cannot
             // overwrite it.
             QTRY_VERIFY_WITH_TIMEOUT(!s->isLoading(), testing::kWaitMs);
             s->replyField()->setPlainText(QStringLiteral("Danke"));
         },
         [](Fx &) { click(static_cast<TicketDetailScreen *>(current())->sendButton()); },
         [](Fx &) { return shows(QStringLiteral("Antwort konnte nicht gesendet werden.")); },
         [](Fx &f) {
             auto *s = qobject_cast<TicketDetailScreen *>(current());
             return s && s->replyField()->toPlainText().isEmpty() && f.backend->count("GET", "tickets/7") >= 1;
         }},

        {"domain: DNS record", "POST", "domains/3001/dns-records", dnsRecords(3),
         [](Fx &f) {
             f.signIn();
             // runTask gives no value if the load did not finish; value_or(false) turns that into
             // a failed row.
             QVERIFY(testing::runTask(f.t()->getProductData(QStringLiteral("3001"), QStringLiteral("domain")))
                         .value_or(false));
             ui::Navigator::instance().replaceAll(new QLabel(QStringLiteral("Start")));
             auto *s = push(new DomainDnsScreen);
             QTRY_COMPARE_WITH_TIMEOUT(s->records().size(), 2, testing::kWaitMs);
         },
         [](Fx &) {
             auto *s = static_cast<DomainDnsScreen *>(current());
             // On recovery a failed form or its alert may still be up, so the press waits until
             // both are gone.
             QTRY_VERIFY_WITH_TIMEOUT(!s->openForm() && ui::openDialogs().isEmpty(), testing::kWaitMs);
             click(s->addButton());
             QTRY_VERIFY_WITH_TIMEOUT(s->openForm(), testing::kWaitMs);
             QTest::keyClicks(s->openForm()->nameInput(), QStringLiteral("www"));
             QTest::keyClicks(s->openForm()->valueInput(), QStringLiteral("203.0.113.9"));
             click(s->openForm()->saveButton());
         },
         [](Fx &) { return shows(QStringLiteral("Record konnte nicht gespeichert werden.")); },
         [](Fx &) {
             auto *s = qobject_cast<DomainDnsScreen *>(current());
             return s && !s->openForm() && s->records().size() == 3;
         }},

        {"staff: ticket reply", "POST", "admin/tickets/7/reply", nullptr,
         [](Fx &f) {
             f.signIn();
             // The staff screen is opened with the support role set, and the row waits until its
             // composer is visible.
             f.t()->role = QStringLiteral("support");
             ui::Navigator::instance().replaceAll(new QLabel(QStringLiteral("Start")));
             auto *s = push(new AdminTicketDetailScreen(QStringLiteral("7")));
             QTRY_VERIFY_WITH_TIMEOUT(s->composer()->isVisible(), testing::kWaitMs);
             s->replyField()->setPlainText(QStringLiteral("An den Kunden"));
         },
         [](Fx &) { click(static_cast<AdminTicketDetailScreen *>(current())->sendButton()); },
         [](Fx &) { return shows(QStringLiteral("Antwort konnte nicht gesendet werden.")); },
         [](Fx &f) {
             auto *s = qobject_cast<AdminTicketDetailScreen *>(current());
             return s && s->replyField()->toPlainText().isEmpty() && f.backend->count("GET", "admin/tickets/7") >= 1;
         }},

        {"root server: power", "POST", "products/kvm/12/power", nullptr,
         [](Fx &f) {
             f.signIn();
             // The product is set on the controller directly, so the screen opens without loading
             // the product list first.
             f.t()->productId = QStringLiteral("12");
             f.t()->productType = ProductType::kvm;
             f.t()->status = ProductStatus::active;
             f.t()->statusRaw = QStringLiteral("active");
             ui::Navigator::instance().replaceAll(new QLabel(QStringLiteral("Start")));
             push(new ProductKvmScreen);
         },
         [](Fx &) { click(tile(static_cast<ProductKvmScreen *>(current())->actionGrid(), QStringLiteral("Stoppen"))); },
         [](Fx &) { return shows(QStringLiteral("Aktion konnte nicht ausgeführt werden.")); },
         [](Fx &f) {
             auto *s = qobject_cast<ProductKvmScreen *>(current());
             // A fetch of the product after the action, with the screen no longer busy, marks the
             // power request as done.
             return s && !s->isBusy() && f.backend->count("GET", "products/kvm/12") >= 1;
         }},

        {"game server: power", "POST", "products/gameserver/7/power", nullptr,
         [](Fx &f) {
             f.signIn();
             f.t()->productId = QStringLiteral("7");
             f.t()->productType = ProductType::gameserver;
             f.t()->status = ProductStatus::active;
             f.t()->statusRaw = QStringLiteral("active");
             ui::Navigator::instance().replaceAll(new QLabel(QStringLiteral("Start")));
             push(new ProductGameserverScreen);
         },
         [](Fx &) {
             click(tile(static_cast<ProductGameserverScreen *>(current())->grid(), QStringLiteral("Neustarten")));
         },
         [](Fx &) { return shows(QStringLiteral("Aktion konnte nicht ausgeführt werden.")); },
         [](Fx &f) {
             auto *s = qobject_cast<ProductGameserverScreen *>(current());
             return s && !s->isBusy() && f.backend->count("GET", "products/gameserver/7") >= 1;
         }},
    };
    return all;
}

// The main road meets every mode; a write goes through the same request
// template as any other, so it meets each kind of fault once.
QList<Mode> modesOf(const Step &step)
{
    // Counted out: GET steps get seven modes, plus huge unless quiet or the session check, so only
    // the one-product step gets eight; each of the nine POST steps gets six, for 83 rows in all.
    if (step.method == QLatin1String("GET")) {
        QList<Mode> modes{Mode::drop,  Mode::stall, Mode::trickle, Mode::shortLength,
                          Mode::html,  Mode::array, Mode::number};
        // A success of 50 MB without the data asked for: where the screen
        // shows nothing either way, only the controller table can tell; a
        // session check of 50 MB would be met again by every later load.
        if (!step.quietFailure && step.path != QLatin1String("auth/check"))
            modes << Mode::huge;
        return modes;
    }
    return {Mode::drop, Mode::stall, Mode::trickle, Mode::shortLength, Mode::html, Mode::number};
}

} // namespace

Q_DECLARE_METATYPE(Mode)

class TestHostileScreens : public QObject {
    Q_OBJECT
private slots:
    // Runs after every row, undoing the one-product step's real-time clock.
    void cleanup() { ui::clock::setScale(0.01); }

    void road_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<Mode>("mode");
        // Each row carries the step's index and a mode, named after both.
        for (size_t i = 0; i < steps().size(); ++i)
            for (Mode mode : modesOf(steps()[i]))
                QTest::addRow("%s, %s", steps()[i].name, modeName(mode)) << int(i) << mode;
    }

    void road()
    {
        QFETCH(int, step);
        QFETCH(Mode, mode);
        const Step &s = steps()[size_t(step)];
        // A fresh fixture per row, so counts, dialogs and screens never carry over from the row
        // before.
        Fx f;
        // Removing the plain route before adding the faulty one leaves a single answer for the
        // request under test.
        f.backend->off(s.method, s.path);
        f.backend->on(s.method, s.path, replyFor(mode, s.data));
        s.open(f);
        // A failed QVERIFY inside open only returns from its lambda, so the row ends here rather
        // than acting on a half-built screen.
        if (QTest::currentTestFailed())
            return;
        if (s.act)
            s.act(f);
        // Exactly one request must arrive before the fault is judged; a second would mean the
        // screen or the controller sent it again.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend->count(s.method, s.path), 1, testing::kWaitMs);

        if (mode == Mode::stall) {
            // The reply hangs, the window does not.
            int ticks = 0;
            QTimer timer;
            connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
            timer.start(10);
            QTRY_VERIFY_WITH_TIMEOUT(ticks >= 5, testing::kWaitMs);
            // While the reply hangs, neither outcome may show; quiet steps are left out of the
            // failure check because their seeded state already looks like failure.
            QVERIFY(!s.succeeded(f));
            if (!s.quietFailure)
                QVERIFY(!s.failed(f));
            QCOMPARE(f.backend->count(s.method, s.path), 1);
            // Restarting is the only way the stalled connection closes; the new server holds the
            // plain routes.
            f.restartBackend(); // the connection closes at last
            if (QTest::currentTestFailed())
                return;
        }

        if (mode == Mode::trickle) {
            // A trickled reply is whole in the end, so it must end in success.
            QTRY_VERIFY_WITH_TIMEOUT(s.succeeded(f), testing::kWaitMs); // read whole, however slowly it came
        } else if (mode == Mode::huge) {
            // A 50 MB reply may be taken either way, and reading it can take long, hence the
            // one-minute limit.
            QTRY_VERIFY_WITH_TIMEOUT(s.failed(f) || s.succeeded(f), 60000);
        } else if (s.quietFailure) {
            // The reply has come and gone; a short wait only shows that
            // nothing shows and nothing changes after it.
            QTRY_VERIFY_WITH_TIMEOUT(!testing::repliesRunning(f.t()), testing::kWaitMs);
            // Fifty milliseconds after the replies have ended, the seeded state must still stand.
            QTest::qWait(50);
            QVERIFY(s.failed(f));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(s.failed(f), testing::kWaitMs);
        }
        // Sent once, and not again behind the user's back (a session check
        // that passed is followed by the loads, each checking again).
        if (mode == Mode::trickle && s.path == QLatin1String("auth/check"))
            QVERIFY(f.backend->count(s.method, s.path) >= 1);
        else if (mode == Mode::stall)
            QCOMPARE(f.backend->count(s.method, s.path), 0);
        else
            QCOMPARE(f.backend->count(s.method, s.path), 1);

        // Once the backend answers plainly, the same road works.
        if (mode == Mode::trickle)
            return;
        // Trickled rows have already ended in success; for the rest, before is 1, or 0 after a
        // stall because the restarted backend counts afresh, and a write must then rise by exactly
        // one, proving the failed request was not sent again.
        const int before = f.backend->count(s.method, s.path);
        ui::closeOpenDialogs();
        QApplication::processEvents();
        f.backend->off(s.method, s.path);
        f.backend->on(s.method, s.path, FakeReply::success(s.data));
        // Steps without act send their request on opening, so the screen is opened anew.
        if (s.act)
            s.act(f);
        else
            s.open(f);
        // The new request must reach the backend before success is polled, so a state left by the
        // first attempt cannot count.
        QTRY_VERIFY_WITH_TIMEOUT(f.backend->count(s.method, s.path) > before, testing::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(s.succeeded(f), testing::kWaitMs);
        if (s.method == QLatin1String("POST"))
            QCOMPARE(f.backend->count(s.method, s.path), before + 1);
    }
};

QTEST_MAIN(TestHostileScreens)
#include "test_hostile_screens.moc"
