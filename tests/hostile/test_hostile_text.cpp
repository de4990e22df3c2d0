// Server text is shown as the characters it is: every screen of the demo
// account with markup in each text the server sends shows the markup as
// text; bidi controls in a value do not turn what the user reads around; one-
// line places show line breaks and tabs as spaces, and a one-line field sends
// a pasted text on one line.

#include "support/wait_bound.h"
#include "shell_fixture.h"

#include "demo_account.h"
#include "demo_common.h"
#include "demo_routes.h"

#include "screens/dashboard/account/affiliate_edit_screen.h"
#include "screens/dashboard/account/affiliate_screen.h"
#include "screens/dashboard/account/charge_screen.h"
#include "screens/dashboard/account/email_change_screen.h"
#include "screens/dashboard/account/profile_edit_screen.h"
#include "screens/dashboard/account/profile_screen.h"
#include "screens/dashboard/account/security_screen.h"
#include "screens/dashboard/account/transactions_screen.h"
#include "screens/dashboard/components/withdrawal_consent_checkbox.h"
#include "screens/dashboard/domain/domain_dns_screen.h"
#include "screens/dashboard/domain/domain_nameservers_screen.h"
#include "screens/dashboard/domain/product_domain_screen.h"
#include "screens/dashboard/gameserver/game_server_reinstall_screen.h"
#include "screens/dashboard/gameserver/gameserver_backups_screen.h"
#include "screens/dashboard/gameserver/gameserver_files_screen.h"
#include "screens/dashboard/gameserver/gameserver_network_screen.h"
#include "screens/dashboard/gameserver/gameserver_schedules_screen.h"
#include "screens/dashboard/gameserver/product_gameserver_screen.h"
#include "screens/dashboard/hosted/backups_screen.h"
#include "screens/dashboard/hosted/hosted_product_screen.h"
#include "screens/dashboard/order/game_server_order_screen.h"
#include "screens/dashboard/order/kvm_order_screen.h"
#include "screens/dashboard/order/paperless_order_screen.h"
#include "screens/dashboard/order/renew_screen.h"
#include "screens/dashboard/rootserver/kvm_backups_screen.h"
#include "screens/dashboard/rootserver/kvm_firewall_screen.h"
#include "screens/dashboard/rootserver/kvm_schedules_screen.h"
#include "screens/dashboard/rootserver/product_kvm_screen.h"
#include "screens/dashboard/staff/admin_hosts_screen.h"
#include "screens/dashboard/staff/admin_ticket_detail_screen.h"
#include "screens/dashboard/staff/admin_tickets_screen.h"
#include "screens/dashboard/staff/admin_user_detail_screen.h"
#include "screens/dashboard/staff/admin_users_screen.h"
#include "screens/dashboard/tickets/ticket_create_screen.h"
#include "screens/dashboard/tickets/ticket_detail_screen.h"
#include "screens/dashboard/tickets/tickets_screen.h"
#include "screens/main/main_screen.h"
#include "ui/elided_label.h"
#include "ui/input_field.h"
#include "ui/list_view.h"
#include "widget/info_row.h"
#include "widget/tap_area.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <set>

using api::Json;
using shell::Fixture;
using testing::FakeReply;

namespace {

// Markup of every kind a label would render, a picture from the local disk
// among it.
const QString kMarkup = QStringLiteral("<b>fett</b><font size=7 color=red>rot</font>"
                                       "<a href=\"https://example.org/\">Link</a><img src=\"file:///etc/hostname\">");

// Values the client reads rather than shows (ids, kinds, states, addresses
// and tokens) stay as they are, so every screen still opens.
bool interpreted(const std::string &key)
{
    // Exact key names whose string values the client acts on. A key is also left alone by the
    // suffix test below.
    static const std::set<std::string> keys{"id",    "type",  "status", "state", "role",  "gender", "token",
                                            "url",   "key",   "uuid",   "volid", "pos",   "access_token",
                                            "env_variable", "requires_2fa"};
    // True when key ends with end. Keys shorter than the suffix fail the size check first, so "id"
    // never matches "_id" here; it is caught by the set instead.
    const auto endsWith = [&key](const char *end) {
        const std::string e(end);
        return key.size() >= e.size() && key.compare(key.size() - e.size(), e.size(), e) == 0;
    };
    // For example, "product_id" and "avatar_url" pass by suffix and keep their value, while
    // "firstname" or "description" get the markup appended.
    return keys.count(key) || endsWith("_id") || endsWith("_url");
}

// Walks a JSON value in place and appends kMarkup to every string whose governing key is not
// interpreted.
void markUp(Json &value, const std::string &key)
{
    if (value.is_string()) {
        if (!interpreted(key))
            value = value.get<std::string>() + kMarkup.toStdString();
    } else if (value.is_object()) {
        // Each object member is judged by its own key, so nested objects inside an interpreted
        // member are still marked unless their own keys are interpreted.
        for (auto it = value.begin(); it != value.end(); ++it)
            markUp(it.value(), it.key());
    } else if (value.is_array()) {
        // Array elements inherit the key of the array itself. Strings in a list under "status"
        // stay untouched, while strings in a list under "tags" get markup.
        for (Json &element : value)
            markUp(element, key);
    }
}

// Reply filter that the backend applies to every canned reply; the request is not looked at.
// Non-JSON replies pass through unchanged.
FakeReply markedUp(const testing::RecordedRequest &, FakeReply reply)
{
    if (!reply.contentType.startsWith("application/json"))
        return reply;
    // The non-throwing parse form returns a discarded value on bad input instead of throwing, so a
    // broken body is handed back as sent.
    Json body = Json::parse(reply.body.toStdString(), nullptr, false);
    // Only object bodies are rewritten. A top-level array or scalar reply is left as it was.
    if (body.is_discarded() || !body.is_object())
        return reply;
    // Only the "data" and "message" members are marked. Neither name is interpreted, so a plain
    // string message gets markup too. Other top-level members keep their exact values.
    for (const char *member : {"data", "message"})
        if (body.contains(member))
            markUp(body[member], member);
    // Re-serialising changes the body bytes but keeps the reply's status and content type.
    reply.body = QByteArray::fromStdString(body.dump());
    return reply;
}

// The texts on screen: labels, buttons, fields, drop-downs and list rows.
QStringList shownTexts()
{
    // Collects the source text of every visible text-bearing widget. The source text contains tags
    // whether or not a label renders them, so this shows that marked data arrived, not how it
    // looks.
    QStringList texts;
    for (QWidget *w : QApplication::allWidgets()) {
        if (!w->isVisible())
            continue;
        // The casts are tried in this order, and each widget contributes through the first one
        // that matches.
        if (auto *l = qobject_cast<QLabel *>(w))
            texts << l->text();
        else if (auto *e = qobject_cast<ui::ElidedLabel *>(w))
            texts << e->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            texts << b->text();
        else if (auto *f = qobject_cast<QLineEdit *>(w))
            texts << f->text();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i);
        else if (auto *v = qobject_cast<ui::RowsView *>(w); v && v->model())
            for (int r = 0; r < v->model()->rowCount(); ++r)
                for (int role : {int(Qt::DisplayRole), int(Qt::AccessibleTextRole), int(Qt::AccessibleDescriptionRole)})
                    texts << v->model()->index(r, 0).data(role).toString();
    }
    return texts;
}

// The literal "<b>fett</b>" appears in shown text only once a marked-up server value has reached
// the screen.
bool showsMarkup()
{
    for (const QString &t : shownTexts())
        if (t.contains(QLatin1String("<b>fett</b>")))
            return true;
    return false;
}

// The labels that would render markup.
QStringList richLabels()
{
    QStringList out;
    for (QWidget *w : QApplication::allWidgets()) {
        auto *l = qobject_cast<QLabel *>(w);
        // Anything other than PlainText counts, including AutoText, because Qt may then guess rich
        // text from the '<'. Entries are "objectName=text" so a failure names the label.
        if (l && l->isVisible() && l->text().contains(QLatin1Char('<')) && l->textFormat() != Qt::PlainText)
            out << l->objectName() + QLatin1Char('=') + l->text();
    }
    return out;
}

// Replaces the whole navigation stack with a placeholder root before pushing, so no screen from an
// earlier row stays underneath. The fixture settles before the screen is returned.
template<typename T>
T *push(T *screen)
{
    ui::Navigator::instance().replaceAll(new QLabel(QStringLiteral("root")));
    ui::Navigator::instance().pushScreen(screen);
    Fixture::settle();
    return screen;
}

// QVERIFY on null ends this helper early with a test failure. The click lands on the widget's
// centre.
void tap(QWidget *w)
{
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// ---- every screen of the demo account ------------------------------------------

struct Opened {
    // Used as the data-row tag.
    const char *name;
    // Chooses the staff token instead of the customer token when signing in.
    bool staff;
    // Null for screens without a product. When set, it is loaded together with productId before
    // the screen opens.
    const char *productType; // the current product, when the screen works on one
    const char *productId;
    // Factory called once per row, so every row gets a new screen object.
    std::function<QWidget *()> open;
};

// Built once and kept, so row indices stored in the test data stay valid. A new entry here adds a
// row to markupShowsAsText.
const std::vector<Opened> &screens()
{
    static const std::vector<Opened> list{
        {"main screen", false, nullptr, nullptr, [] { return new MainScreen; }},
        {"profile", false, nullptr, nullptr, [] { return new ProfileScreen; }},
        {"profile editing", false, nullptr, nullptr, [] { return new ProfileEditScreen; }},
        {"e-mail change", false, nullptr, nullptr, [] { return new EmailChangeScreen; }},
        {"security", false, nullptr, nullptr, [] { return new SecurityScreen; }},
        {"transactions", false, nullptr, nullptr, [] { return new TransactionsScreen; }},
        {"affiliate", false, nullptr, nullptr, [] { return new AffiliateScreen; }},
        {"affiliate editing", false, nullptr, nullptr, [] { return new AffiliateEditScreen; }},
        {"root-server order", false, nullptr, nullptr, [] { return new KvmOrderScreen; }},
        {"game-server order", false, nullptr, nullptr, [] { return new GameServerOrderScreen; }},
        {"paperless order", false, nullptr, nullptr, [] { return new PaperlessOrderScreen; }},
        {"renewal", false, "kvm", "1001", [] { return new RenewScreen; }},
        {"root server", false, "kvm", "1001", [] { return new ProductKvmScreen; }},
        {"root-server backups", false, "kvm", "1001", [] { return new KvmBackupsScreen; }},
        {"root-server firewall", false, "kvm", "1001", [] { return new KvmFirewallScreen; }},
        {"root-server schedules", false, "kvm", "1001", [] { return new KvmSchedulesScreen; }},
        {"game server", false, "gameserver", "2001", [] { return new ProductGameserverScreen; }},
        {"suspended game server", false, "gameserver", "2002", [] { return new ProductGameserverScreen; }},
        {"game-server backups", false, "gameserver", "2001", [] { return new GameServerBackupsScreen; }},
        {"game-server files", false, "gameserver", "2001", [] { return new GameServerFilesScreen; }},
        {"game-server network", false, "gameserver", "2001", [] { return new GameServerNetworkScreen; }},
        {"game-server reinstall", false, "gameserver", "2001", [] { return new GameServerReinstallScreen; }},
        {"game-server schedules", false, "gameserver", "2001", [] { return new GameServerSchedulesScreen; }},
        {"domain", false, "domain", "3001", [] { return new ProductDomainScreen; }},
        {"DNS records", false, "domain", "3001", [] { return new DomainDnsScreen; }},
        {"nameservers", false, "domain", "3001", [] { return new DomainNameserversScreen; }},
        {"matrix", false, "matrix", "4001", [] { return new ProductMatrixScreen; }},
        {"matrix backups", false, "matrix", "4001", [] { return new MatrixBackupsScreen; }},
        {"paperless", false, "paperless", "5002", [] { return new ProductWebScreen; }},
        {"paperless backups", false, "paperless", "5002", [] { return new PaperlessBackupsScreen; }},
        {"tickets", false, nullptr, nullptr, [] { return new TicketsScreen; }},
        {"ticket", false, nullptr, nullptr, [] { return new TicketDetailScreen(QStringLiteral("1047")); }},
        {"new ticket", false, nullptr, nullptr, [] { return new TicketCreateScreen; }},
        {"ticket desk", true, nullptr, nullptr, [] { return new AdminTicketsScreen; }},
        {"staff ticket", true, nullptr, nullptr, [] { return new AdminTicketDetailScreen(QStringLiteral("2101")); }},
        {"users", true, nullptr, nullptr, [] { return new AdminUsersScreen; }},
        {"user", true, nullptr, nullptr, [] { return new AdminUserDetailScreen(QStringLiteral("4711")); }},
        {"hosts", true, nullptr, nullptr, [] { return new AdminHostsScreen; }},
    };
    return list;
}

// ---- places that show one server value ------------------------------------------

enum class Place {
    profileName,
    profileEmail,
    profileRow,
    affiliateLink,
    sessionTitle,
    sessionAddress,
    transactionTitle,
    transactionSubtitle,
    packageBadge,
    settingLabel,
    reinstallCaption,
    ticketTitle,
    errorAlert,
};

// Grabs only the first row's rectangle, so other rows and the list frame do not affect the
// comparison.
QImage rowImage(ui::ListView *list)
{
    ui::RowsView *rows = list->rowsView();
    return rows->grab(rows->visualRect(rows->model()->index(0, 0))).toImage();
}

// Returns a visible widget with this object name, or null when none is visible. When several
// match, the last one found wins.
QWidget *visibleChild(const char *name)
{
    QWidget *w = nullptr;
    for (QWidget *c : QApplication::allWidgets())
        if (c->objectName() == QLatin1String(name) && c->isVisible())
            w = c;
    return w;
}

// How the place looks with the value in it, and the text it was given.
struct Look {
    QImage image;
    QString text;
};

// Only plain and elided labels report text; any other widget yields an empty string.
QString textOf(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *e = qobject_cast<ui::ElidedLabel *>(w))
        return e->text();
    return {};
}

// Builds a new Fixture for each call, so the two calls made by a test share no state. Returns {}
// on any timeout.
Look look(Place place, const QString &value)
{
    Fixture f;
    const std::string v = value.toStdString();
    Tavrel *t = f.tavrel();
    // Profile places sign in inside the lambda below with the value already in the profile, so the
    // default sign-in is skipped for them.
    const bool inProfile = place == Place::profileName || place == Place::profileEmail || place == Place::profileRow;
    if (!inProfile)
        f.signInWithProfile();
    // Replaces one profile member with the value, reloads profile data so the client holds it,
    // then opens the profile screen.
    auto profile = [&](const char *key) {
        f.signInWithProfile({{key, v}});
        testing::runTask(t->getProfileData());
        return push(new ProfileScreen);
    };
    const char *name = nullptr;
    switch (place) {
    case Place::profileName:
        profile("firstname");
        name = "profileName";
        break;
    case Place::profileEmail:
        profile("email");
        name = "profileEmail";
        break;
    case Place::profileRow: {
        // Returns at once with the row's own image and value text, skipping the common wait at the
        // end.
        InfoRow *row = profile("telephone")->row(QStringLiteral("Telefon"));
        return {row->grab().toImage(), row->valueLabel()->text()};
    }
    case Place::affiliateLink:
        // The default affiliate reply is removed first so the reply carrying the value is the one
        // served.
        f.backend().off("GET", "affiliate");
        f.backend().on("GET", "affiliate", FakeReply::success({{"link", v}, {"clicks", 1}, {"money", "1.00"}}));
        testing::runTask(t->getAffiliateData());
        push(new AffiliateScreen);
        name = "affiliateLink";
        break;
    case Place::sessionTitle:
    case Place::sessionAddress: {
        const bool title = place == Place::sessionTitle;
        // Only one member carries the value and the other is fixed. The shown and expected looks
        // can then differ only in the value under test.
        Json session{{"id", "s1"}, {"user_agent", title ? v : "Firefox"}, {"ip_address", title ? "203.0.113.9" : v}};
        f.backend().on("GET", "security/sessions",
                       FakeReply::success({{"sessions", Json::array({session})}, {"app_sessions", Json::array()},
                                           {"login_history", Json::array()}}));
        push(new SecurityScreen);
        // The address is shown in the session's detail line, hence the different object name.
        name = title ? "sessionTitle" : "sessionDetail";
        break;
    }
    case Place::transactionTitle:
    case Place::transactionSubtitle: {
        const bool title = place == Place::transactionTitle;
        // The value goes into either the description or the invoice number; every other field is
        // fixed.
        Json entry{{"id", 1},           {"description", title ? v : "Aufladung"},
                   {"invoice_number", title ? "INV-1" : v}, {"created_at", "2025-03-07"},
                   {"amount", "5.00"},  {"status", "paid"}, {"status_label", "Bezahlt"}};
        f.backend().on("GET", "transactions", FakeReply::success({{"transactions", Json::array({entry})}}));
        auto *s = push(new TransactionsScreen);
        // Waits for exactly one row and a visible row view; otherwise returns an empty Look.
        if (!QTest::qWaitFor([s] { return s->model()->rowCount() == 1 && s->list()->rowsView()->isVisible(); },
                             testing::kWaitMs))
            return {};
        Fixture::settle();
        // Joining title and subtitle with '|' lets the contains() check in the tests find the
        // value in either field.
        return {rowImage(s->list()), s->model()->at(0).title + QLatin1Char('|') + s->model()->at(0).subtitle};
    }
    case Place::packageBadge:
    case Place::settingLabel: {
        // The badge shows the package's egg and the setting shows the variable's description, so
        // only that field gets the value.
        const bool badge = place == Place::packageBadge;
        Json variable{{"key", "MODE"}, {"description", badge ? "Modus" : v}, {"value", "x"}};
        Json package{{"id", 2},
                     {"name", "Valheim"},
                     {"egg", badge ? v : "valheim"},
                     {"price", 5},
                     {"customer_configurable_variables", Json::array({variable})}};
        f.backend().on("GET", "products/gameserver/packages",
                       FakeReply::success({{"packages", Json::array({package})}}));
        push(new GameServerOrderScreen);
        name = badge ? "packageBadge" : "envLabel";
        break;
    }
    case Place::reinstallCaption: {
        Json variable{{"env_variable", "MODE"}, {"description", v}};
        f.backend().on("GET", "products/gameserver/2001/reinstall",
                       FakeReply::success({{"variables", Json::array({variable})}, {"current_values", Json::object()}}));
        // The reinstall screen reads the current product id, so it must point at 2001 for the
        // route above to be requested.
        t->productId.setValue(QStringLiteral("2001"));
        push(new GameServerReinstallScreen);
        // The field's object name is built from the variable key "MODE".
        if (!QTest::qWaitFor([] { return visibleChild("reinstallVar_MODE") != nullptr; }, testing::kWaitMs))
            return {};
        Fixture::settle();
        auto *field = qobject_cast<ui::InputField *>(visibleChild("reinstallVar_MODE"));
        // The caption under test is the field's label, not its contents.
        return {field->grab().toImage(), field->label()};
    }
    case Place::ticketTitle: {
        Json ticket{{"id", 7}, {"title", v}, {"status", "open"}, {"category", "Technik"}, {"messages", Json::array()}};
        f.backend().on("GET", "tickets/7", FakeReply::success(ticket));
        push(new TicketDetailScreen(QStringLiteral("7")));
        // The title starts as the fixed word "Ticket" and changes once the ticket has loaded.
        if (!QTest::qWaitFor([] {
                auto *title = qobject_cast<QLabel *>(visibleChild("appBarTitle"));
                return title && title->text() != QLatin1String("Ticket");
            }, testing::kWaitMs))
            return {};
        name = "appBarTitle";
        break;
    }
    case Place::errorAlert: {
        // The save request fails with the value as the error text, and the tap below triggers it
        // so that the alert appears.
        f.backend().on("POST", "affiliate/link", FakeReply::error(value));
        auto *s = push(new AffiliateEditScreen);
        tap(s->saveButton());
        name = "alertText";
        break;
    }
    }
    // Common end for places that return through name: wait for the widget, settle, then grab its
    // picture and text.
    if (!QTest::qWaitFor([name] { return visibleChild(name) != nullptr; }, testing::kWaitMs))
        return {};
    Fixture::settle();
    return {visibleChild(name)->grab().toImage(), textOf(visibleChild(name))};
}

// Adds one data row per named place, each with the same value and expected reading. Place goes in
// as an int, so it needs no metatype declaration.
void addPlaces(const QString &value, const QString &read, std::initializer_list<std::pair<const char *, Place>> rows)
{
    for (const auto &[name, place] : rows)
        QTest::newRow(name) << int(place) << value << read;
}

} // namespace

// Data-driven GUI tests. Each row builds its own fixture, and cleanup clears dialogs between rows.
class TestHostileText : public QObject {
    Q_OBJECT
private slots:
    // Runs after every row, so an alert or dialog opened by one row cannot cover the next one.
    void cleanup()
    {
        ui::closeOpenDialogs();
        Fixture::settle();
    }

    // ---- markup shows as text -------------------------------------------------

    void markupShowsAsText_data()
    {
        // One row per entry in screens(), tagged with the screen's name and carrying its index.
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(screens().size()); ++i)
            QTest::newRow(screens().at(size_t(i)).name) << i;
    }
    void markupShowsAsText()
    {
        QFETCH(int, index);
        const Opened &screen = screens().at(size_t(index));
        Fixture f;
        // The demo routes are installed first; the filter then rewrites every JSON reply they
        // give.
        demo::install(f.backend());
        f.backend().setReplyFilter(markedUp);
        Tavrel *t = f.tavrel();
        // Staff screens need the staff token, and the routes answer according to the token sent.
        t->accessToken = QString::fromStdString(screen.staff ? demo::kStaffToken : demo::kToken);
        t->twofactorEnabled = QStringLiteral("no");
        t->loginUsernamePromptDismissed = true;
        // Only the profile load must succeed. Products and affiliate data are loaded for screens
        // that show them, but their results are not checked.
        QVERIFY(testing::runTask(t->getProfileData()).value_or(false));
        testing::runTask(t->getProducts());
        testing::runTask(t->getAffiliateData());
        if (screen.productType)
            QVERIFY(testing::runTask(t->getProductData(QLatin1String(screen.productId),
                                                       QLatin1String(screen.productType)))
                        .value_or(false));
        push(screen.open());
        // First wait until marked text is on screen, then settle so any late label is drawn, then
        // require that no label holding '<' would render rich text.
        QTRY_VERIFY_WITH_TIMEOUT(showsMarkup(), testing::kWaitMs);
        Fixture::settle();
        QCOMPARE(richLabels(), QStringList());
    }

    // The link shows as sent, and a tap copies just that.
    void affiliateLinkCopiesWhatItShows()
    {
        Fixture f;
        // The markup is part of the link itself, so copying must reproduce it character for
        // character.
        const QString link = QStringLiteral("https://tavrel.example/r/") + kMarkup;
        f.signInWithProfile();
        f.backend().off("GET", "affiliate");
        f.backend().on("GET", "affiliate", FakeReply::success({{"link", link.toStdString()}, {"clicks", 1}}));
        QVERIFY(testing::runTask(f.tavrel()->getAffiliateData()).value_or(false));
        auto *s = push(new AffiliateScreen);
        auto *label = s->findChild<QLabel *>(QStringLiteral("affiliateLink"));
        QTRY_VERIFY(label->isVisible());
        QCOMPARE(label->text(), link);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // Emptying the clipboard first ensures an earlier copy of the same text cannot satisfy the
        // check.
        QGuiApplication::clipboard()->clear();
        tap(s->linkArea());
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), link);
    }

    // ---- bidi controls turn nothing around --------------------------------------

    void bidiControlsTurnNothingAround_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("read"); // what the place must look like
        // U+202E would draw the characters after it in reverse order. The expected look uses the
        // same characters without the control, so equal pixels mean the control changed nothing.
        const QString host = QStringLiteral("\u202Eed.knab");
        addPlaces(host, QStringLiteral("ed.knab"),
                  {{"profile name", Place::profileName},
                   {"profile e-mail", Place::profileEmail},
                   {"profile row", Place::profileRow},
                   {"affiliate link", Place::affiliateLink},
                   {"session title", Place::sessionTitle},
                   {"transaction title", Place::transactionTitle},
                   {"package badge", Place::packageBadge},
                   {"game setting", Place::settingLabel},
                   {"reinstall caption", Place::reinstallCaption},
                   {"ticket title", Place::ticketTitle},
                   {"error alert", Place::errorAlert}});
        addPlaces(QStringLiteral("\u202E1.0.0.721"), QStringLiteral("1.0.0.721"),
                  {{"web-session address", Place::sessionAddress}});
        // A right-to-left isolate (U+2067 … U+2069) wraps an override. The number must still look
        // like "INV-0042".
        addPlaces(QStringLiteral("INV-\u2067\u202E0042\u2069"), QStringLiteral("INV-0042"),
                  {{"invoice number with isolates", Place::transactionSubtitle}});
    }
    void bidiControlsTurnNothingAround()
    {
        QFETCH(int, place);
        QFETCH(QString, value);
        QFETCH(QString, read);
        // The place is rendered twice in separate fixtures, once with the hostile value and once
        // with the plain reading.
        const Look shown = look(Place(place), value);
        const Look expected = look(Place(place), read);
        // Two null images compare equal, so both must exist, or a double timeout would pass.
        QVERIFY(!shown.image.isNull() && !expected.image.isNull());
        // Checked on the expected look only, to prove the plain value really reached that widget.
        QVERIFY2(expected.text.contains(read), qPrintable(expected.text)); // the value reached the place
        QVERIFY(shown.image == expected.image);
    }

    // ---- one-line places ---------------------------------------------------------

    void oneLinePlacesShowBreaksAsSpaces_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("read");
        // "\r\n" must become a single space and "\t" another, giving "RE-2025 0042 7" rather than
        // two spaces after 2025.
        addPlaces(QStringLiteral("RE-2025\r\n0042\t7"), QStringLiteral("RE-2025 0042 7"),
                  {{"invoice number", Place::transactionSubtitle},
                   {"transaction title", Place::transactionTitle},
                   {"profile e-mail", Place::profileEmail},
                   {"profile row", Place::profileRow},
                   {"session title", Place::sessionTitle},
                   {"web-session address", Place::sessionAddress},
                   {"package badge", Place::packageBadge},
                   {"reinstall caption", Place::reinstallCaption},
                   {"ticket title", Place::ticketTitle}});
    }
    void oneLinePlacesShowBreaksAsSpaces()
    {
        QFETCH(int, place);
        QFETCH(QString, value);
        QFETCH(QString, read);
        const Look shown = look(Place(place), value);
        const Look expected = look(Place(place), read);
        QVERIFY(!shown.image.isNull() && !expected.image.isNull());
        QVERIFY2(expected.text.contains(read), qPrintable(expected.text));
        // The size is compared first so that a break which makes the place taller fails with a
        // clear message before the pixel check.
        QCOMPARE(shown.image.size(), expected.image.size());
        QVERIFY(shown.image == expected.image);
    }

    // A name and a game setting pasted with breaks and tabs go out on one line.
    void pastedBreaksAreSentAsSpaces()
    {
        Fixture f;
        f.signInWithProfile();
        Json variable{{"key", "MOTD"}, {"description", "Begrüßung"}, {"value", ""}};
        Json package{{"id", 2}, {"name", "Valheim"}, {"price", 5},
                     {"customer_configurable_variables", Json::array({variable})}};
        f.backend().on("GET", "products/gameserver/packages", FakeReply::success({{"packages", Json::array({package})}}));
        f.backend().on("POST", "products/gameserver/order", FakeReply::success({{"id", 9}}));
        // Product list route for the reload that follows an order.
        f.backend().on("GET", "products", FakeReply::success(Json::array()));
        auto *s = push(new GameServerOrderScreen);
        QTRY_VERIFY(s->orderButton() && s->orderButton()->isVisible());
        // The text enters through the clipboard and Ctrl+V, as a paste, not as typed keys. QVERIFY
        // here only leaves the lambda.
        auto paste = [](QLineEdit *field, const QString &text) {
            QVERIFY(field);
            QGuiApplication::clipboard()->setText(text);
            field->setFocus();
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        };
        paste(s->findChild<QLineEdit *>(QStringLiteral("serverNameField")), QStringLiteral("Mein\r\nServer"));
        paste(s->findChild<QLineEdit *>(QStringLiteral("envInput")), QStringLiteral("Hallo\tund\nwillkommen"));
        // The withdrawal consent is ticked before ordering.
        s->consent()->row()->tap();
        tap(s->orderButton());
        // Waits until exactly one order request has been recorded before reading it.
        QTRY_COMPARE(f.backend().count("POST", "products/gameserver/order"), 1);
        const testing::RecordedRequest order = f.backend().last("POST", "products/gameserver/order");
        // "\r\n" collapses to one space; in the setting, "\t" and "\n" each become one space.
        QCOMPARE(order.formValue(QStringLiteral("name")), QStringLiteral("Mein Server"));
        QCOMPARE(order.formValue(QStringLiteral("environment[MOTD]")), QStringLiteral("Hallo und willkommen"));
    }
};

QTEST_MAIN(TestHostileText)
#include "test_hostile_text.moc"
