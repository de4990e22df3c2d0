// The domain screen with its nameservers and DNS records, and the Matrix and
// paperless screens with their backups: driven through their widgets against
// the fake backend, and once against the demo backend.
#include "support/list_message.h"
#include "support/wait_bound.h"
#include "support/pixels.h"
#include "shell_fixture.h"

#include "demo_routes.h"

#include "screens/dashboard/components/product_info_card.h"
#include "screens/dashboard/components/renew_button.h"
#include "screens/dashboard/components/services.h"
#include "screens/dashboard/domain/domain_dns_screen.h"
#include "screens/dashboard/domain/domain_nameservers_screen.h"
#include "screens/dashboard/domain/product_domain_screen.h"
#include "screens/dashboard/hosted/backups_screen.h"
#include "screens/dashboard/hosted/hosted_product_screen.h"
#include "ui/controls.h"
#include "ui/input_field.h"
#include "ui/list_view.h"
#include "ui/spinner.h"
#include "widget/action_grid.h"
#include "widget/app_dropdown.h"
#include "widget/credentials_card.h"
#include "ui/elided_label.h"
#include "ui/flat_app_bar.h"

#include <QPushButton>

#include <array>
#include <QToolButton>

using testing::FakeReply;
using shell::Fixture;
using Json = nlohmann::ordered_json;

namespace {

// Text shown after a 409 on a DNS record update or delete, in place of anything the server sent.
// It is shared by the conflict tests and the delete-failure data.
const QString kConflict = QStringLiteral("Der DNS-Eintrag wurde zwischenzeitlich geändert. Die Liste wird neu geladen.");
// Both paths use domain id 3001, the id domainDetail and every loadProduct call here give the
// domain.
const QString kRecordsPath = QStringLiteral("domains/3001/dns-records");
const QString kNameserversPath = QStringLiteral("domains/3001/nameservers");

// Builds the domain's detail JSON. The status and the suspension are independent: the "suspended"
// row of domainScreenByState has status active plus a suspension object, while "locked" has status
// suspended plus the object.
Json domainDetail(const QString &status, bool suspended = false)
{
    Json d = {{"id", 3001},     {"name", "example.de"},      {"expire_at", "2027-08-01"},
              {"status", status.toStdString()}, {"price", "12.00"}, {"type", "domain"}};
    if (suspended)
        d["suspension"] = {{"reason", "payment_due"}, {"last_day", "2026-12-20"}, {"days_left", 3}};
    return d;
}

// The product loaded into the controller as the product list does it.
void loadProduct(Fixture &f, const QString &type, const QString &id, const Json &given)
{
    // Defaults for the fields a screen reads. Each key of given overrides its default, so
    // {"status","suspended"} replaces "active" and an integer id replaces the string one.
    Json detail = {{"id", id.toStdString()}, {"name", ""}, {"status", "active"}, {"expire_at", "2027-01-01"},
                   {"price", "1.00"}};
    for (auto it = given.begin(); it != given.end(); ++it)
        detail[it.key()] = it.value();
    f.backend().on(QStringLiteral("GET"), QStringLiteral("products/%1/%2").arg(type, id), FakeReply::success(detail));
    // Registers the detail as the reply, then runs getProductData so the controller holds the
    // product. open<T>() passes no product to a screen, so this must run before it. A failed load
    // fails the test here, but QVERIFY returns only from this helper.
    QVERIFY(testing::runTask(f.tavrel()->getProductData(id, type)).value_or(false));
}

template <class T>
T *open()
{
    // Pushes a freshly built screen onto the navigator and lets pending work settle, so callers
    // see the screen after its first round of events.
    auto *screen = new T;
    ui::Navigator::instance().pushScreen(screen);
    Fixture::settle();
    return screen;
}

QString alertText()
{
    // Reads the newest dialog, the last in openDialogs(). While a sheet and an alert are both
    // open, that is the alert. It returns an empty string when no dialog is open or the newest has
    // no alertText label.
    const auto open = ui::openDialogs();
    auto *l = open.isEmpty() ? nullptr : open.last()->widget()->findChild<QLabel *>(QStringLiteral("alertText"));
    return l ? l->text() : QString();
}

QString alertTitle()
{
    // Same lookup as alertText(), for the alertTitle label of the newest dialog.
    const auto open = ui::openDialogs();
    auto *l = open.isEmpty() ? nullptr : open.last()->widget()->findChild<QLabel *>(QStringLiteral("alertTitle"));
    return l ? l->text() : QString();
}

void confirmAlert()
{
    // Clicks the confirm button of the newest dialog only. Dialogs beneath it, such as an open
    // record sheet, stay open, as dnsCreateRefusedKeepsTheSheet checks.
    const auto open = ui::openDialogs();
    QVERIFY(!open.isEmpty());
    auto *b = open.last()->widget()->findChild<QPushButton *>(QStringLiteral("alertConfirm"));
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// A tap beside the newest dialog.
void tapBeside()
{
    // Clicks at (3, 3) in the newest dialog's widget, a point near its top-left corner. The tests
    // use this as a tap outside the dialog's content.
    QTest::mouseClick(ui::openDialogs().last()->widget(), Qt::LeftButton, {}, QPoint(3, 3));
}

bool titleShown(ui::Page *page, const QString &title)
{
    // Searches every QLabel in the page's title bar for an exact text match, so the title's
    // position among the labels does not matter.
    for (QLabel *l : page->titleBar()->findChildren<QLabel *>())
        if (l->text() == title)
            return true;
    return false;
}

ActionTile *tile(ActionGrid *grid, const QString &label)
{
    // Returns nullptr for a missing grid or label, so tileLabels and tile can run on a screen that
    // shows no action grid.
    if (!grid)
        return nullptr;
    for (ActionTile *t : grid->tiles())
        if (t->label()->text() == label)
            return t;
    return nullptr;
}

QStringList tileLabels(ActionGrid *grid)
{
    QStringList labels;
    if (grid)
        for (ActionTile *t : grid->tiles())
            labels << t->label()->text();
    return labels;
}

Json records(std::initializer_list<std::array<const char *, 4>> rows)
{
    Json list = Json::array();
    for (const auto &r : rows)
        list.push_back({{"id", std::stoi(r[0])}, {"type", r[1]}, {"name", r[2]}, {"value", r[3]}});
    return list;
}

// The default record list: an A and an MX record, ids 1 and 2.
const Json kTwoRecords = records({{"1", "A", "@", "203.0.113.5"}, {"2", "MX", "@", "10 mail.example.de"}});

void clickRecordButton(DomainDnsScreen *screen, int row, bool remove)
{
    // Takes the row's rectangle from the view and asks dns_record_tile for the delete or edit area
    // inside it, then clicks its centre. The rectangle must be valid, so the row has to be laid
    // out first.
    ui::RowsView *rows = screen->list()->rowsView();
    const QRect rect = rows->visualRect(rows->model()->index(row, 0));
    QVERIFY(rect.isValid());
    const QRect button = remove ? dns_record_tile::deleteRect(rect) : dns_record_tile::editRect(rect);
    QTest::mouseClick(rows, Qt::LeftButton, {}, button.center());
}

// Chooses an entry of the drop-down with the keyboard, as a user would.
void chooseType(AppDropdown *select, const QString &type)
{
    // Home selects the first entry, then Down is pressed at most 10 times, which reaches at most
    // the eleventh entry. The final QCOMPARE fails if the type was not reached.
    select->setFocus();
    QTest::keyClick(select, Qt::Key_Home);
    for (int i = 0; i < 10 && select->currentText() != type; ++i)
        QTest::keyClick(select, Qt::Key_Down);
    QCOMPARE(select->currentText(), type);
}

void typeInto(QLineEdit *edit, const QString &text)
{
    // Selecting all and pressing Backspace clears the field before typing, where keyClicks alone
    // would append. With an empty text the field ends up empty, which the demo test uses to blank
    // the nameservers.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

class TestDomainScreens : public QObject {
    Q_OBJECT
private slots:
    // ---- Domain screen -----------------------------------------------------

    void domainScreenByState_data()
    {
        // Columns: the server status, whether a suspension object is present, the expected pill
        // text, whether the tool grid is shown (false means the pending note instead), and whether
        // its tiles are enabled. A suspension keeps the pill at "Aktiv" but greys the tiles.
        // Status "suspended" shows "Gesperrt". An unknown status such as "transfer" is shown raw
        // with tools enabled.
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("suspended");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<bool>("tools");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("active") << "active" << false << "Aktiv" << true << true;
        QTest::newRow("pending") << "pending" << false << "In Bearbeitung" << false << false;
        QTest::newRow("suspended") << "active" << true << "Aktiv" << true << false;
        QTest::newRow("locked") << "suspended" << true << "Gesperrt" << true << false;
        QTest::newRow("unknown status") << "transfer" << false << "transfer" << true << true;
    }
    void domainScreenByState()
    {
        QFETCH(QString, status);
        QFETCH(bool, suspended);
        QFETCH(QString, pill);
        QFETCH(bool, tools);
        QFETCH(bool, enabled);
        Fixture f;
        f.core.signIn();
        loadProduct(f, "domain", "3001", domainDetail(status, suspended));
        auto *screen = open<ProductDomainScreen>();
        QVERIFY(titleShown(screen, QStringLiteral("Domain-Verwaltung")));
        auto *card = screen->findChild<ProductInfoCard *>();
        QVERIFY(card);
        QCOMPARE(card->statusPill()->text(), pill);
        // Domains show no URL row on their info card.
        QVERIFY(!card->urlRow());
        bool yearly = false;
        // The price "12.00" from domainDetail must appear as a yearly label "12.00€ / Jahr"
        // somewhere on the card.
        for (ui::ElidedLabel *l : card->findChildren<ui::ElidedLabel *>())
            yearly = yearly || l->text() == QStringLiteral("12.00€ / Jahr");
        QVERIFY(yearly);
        // The pending note exists exactly when the grid does not.
        QCOMPARE(screen->pendingNote() != nullptr, !tools);
        // Saves a screenshot named after the data row.
        f.shoot(QStringLiteral("domain_") + QTest::currentDataTag());
        if (!tools) {
            QVERIFY(screen->pendingNote()->isVisible());
            QVERIFY(!screen->findChild<ActionGrid *>());
            return;
        }
        // The grid shows the nameserver tile first and the DNS tile second, and all tiles share
        // one enabled state.
        QCOMPARE(tileLabels(screen->actionGrid()),
                 QStringList({QStringLiteral("Nameserver verwalten"), QStringLiteral("DNS-Records verwalten")}));
        for (ActionTile *t : screen->actionGrid()->tiles())
            QCOMPARE(t->isTileEnabled(), enabled);
        // A greyed tile opens nothing.
        QTest::mouseClick(tile(screen->actionGrid(), QStringLiteral("DNS-Records verwalten")), Qt::LeftButton);
        Fixture::settle();
        // An enabled tile pushes the DNS screen, so the domain screen is no longer current. A
        // greyed tile leaves it current.
        QCOMPARE(shell::current() == screen, !enabled);
    }

    void domainToolsFollowTheSuspension()
    {
        Fixture f;
        f.core.signIn();
        loadProduct(f, "domain", "3001", domainDetail("active", true));
        auto *screen = open<ProductDomainScreen>();
        // Opened with a suspension, the first tile is greyed. The product is then loaded again
        // without a suspension, and the open screen follows the controller's new data without
        // being reopened.
        QVERIFY(!screen->actionGrid()->tiles().first()->isTileEnabled());
        loadProduct(f, "domain", "3001", domainDetail("active", false));
        QTRY_VERIFY(screen->actionGrid()->tiles().first()->isTileEnabled());
    }

    void productListOpensTheScreens_data()
    {
        // Maps each product type to the objectName of the screen openProduct must reach. Paperless
        // uses the general productWebScreen.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("screen");
        QTest::newRow("domain") << "domain" << "productDomainScreen";
        QTest::newRow("matrix") << "matrix" << "productMatrixScreen";
        QTest::newRow("paperless") << "paperless" << "productWebScreen";
    }
    void productListOpensTheScreens()
    {
        QFETCH(QString, type);
        QFETCH(QString, screen);
        Fixture f;
        f.core.signIn();
        auto *base = new QWidget;
        // A blank base screen replaces the stack, and openProduct receives it as a QPointer.
        ui::Navigator::instance().replaceAll(base);
        f.backend().on("GET", "products/" + type + "/9",
                       FakeReply::success({{"id", 9}, {"name", "X"}, {"status", "active"}, {"expire_at", "2027-01-01"},
                                           {"price", "1.00"}}));
        // A product carrying only the id and the parsed type, as the list gives it. openProduct
        // fetches products/<type>/9 itself before navigating.
        Produkt p;
        p.id = QStringLiteral("9");
        p.type = product_type::parse(type);
        testing::runTask(openProduct(p, QPointer<QWidget>(base)));
        QTRY_COMPARE(shell::currentName(), screen);
    }

    void domainTilesOpenTheTools()
    {
        Fixture f;
        f.core.signIn();
        loadProduct(f, "domain", "3001", domainDetail("active"));
        // Each tool screen loads its list once when opened; the counts below prove that each tile
        // opened its own screen.
        f.backend().on("GET", kNameserversPath, FakeReply::success(Json::array({"ns1.example.de"})));
        f.backend().on("GET", kRecordsPath, FakeReply::success(kTwoRecords));
        auto *screen = open<ProductDomainScreen>();
        QTest::mouseClick(tile(screen->actionGrid(), QStringLiteral("Nameserver verwalten")), Qt::LeftButton);
        QTRY_COMPARE(shell::currentName(), QStringLiteral("domainNameserversScreen"));
        QTRY_COMPARE(f.backend().count("GET", kNameserversPath), 1);
        // Going back from the nameserver screen returns to the same domain screen object, ready
        // for the second tile.
        static_cast<ui::Page *>(shell::current())->goBack();
        QTRY_COMPARE(shell::current(), screen);
        QTest::mouseClick(tile(screen->actionGrid(), QStringLiteral("DNS-Records verwalten")), Qt::LeftButton);
        QTRY_COMPARE(shell::currentName(), QStringLiteral("domainDnsScreen"));
        QTRY_COMPARE(f.backend().count("GET", kRecordsPath), 1);
    }

    // ---- Nameservers ---------------------------------------------------------

    void nameserverRows()
    {
        Fixture f;
        f.core.signIn();
        loadProduct(f, "domain", "3001", domainDetail("active"));
        // An empty list in its wrapped form still gives one blank row, labelled "Nameserver 1",
        // whose remove button is disabled: at least one row always stays.
        f.backend().on("GET", kNameserversPath, FakeReply::success({{"nameservers", Json::array()}}));
        auto *screen = open<DomainNameserversScreen>();
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(screen->inputs().size(), 1);
        QCOMPARE(screen->inputs().first()->label(), QStringLiteral("Nameserver 1"));
        QVERIFY(screen->inputs().first()->text().isEmpty());
        QVERIFY(!screen->removeButtons().first()->isEnabled());

        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        Fixture::settle();
        // Two presses of add give three rows, numbered in order, and every remove button becomes
        // enabled once more than one row exists.
        QCOMPARE(screen->inputs().size(), 3);
        QCOMPARE(screen->inputs().at(2)->label(), QStringLiteral("Nameserver 3"));
        f.shoot(QStringLiteral("nameservers"));
        for (QToolButton *b : screen->removeButtons())
            QVERIFY(b->isEnabled());
        // Text goes into the second row before the first row is removed, to show that rows keep
        // their text when renumbered.
        QTest::keyClicks(screen->inputs().at(1), QStringLiteral("ns-b"));
        QTest::mouseClick(screen->removeButtons().at(0), Qt::LeftButton);
        Fixture::settle();
        QCOMPARE(screen->inputs().size(), 2);
        // The rows are numbered anew; the typed text moved up with its row.
        QCOMPARE(screen->inputs().at(0)->label(), QStringLiteral("Nameserver 1"));
        QCOMPARE(screen->inputs().at(0)->text(), QStringLiteral("ns-b"));
        // Removes the remaining blank row (index 1), which leaves ns-b alone with its remove
        // button disabled again.
        QTest::mouseClick(screen->removeButtons().at(1), Qt::LeftButton);
        Fixture::settle();
        QCOMPARE(screen->inputs().size(), 1);
        QVERIFY(!screen->removeButtons().first()->isEnabled());
        QCOMPARE(screen->inputs().first()->text(), QStringLiteral("ns-b"));
    }

    void nameserverLoadTakesBothShapes_data()
    {
        // The load accepts a bare array of names and an object with a "nameservers" array alike.
        QTest::addColumn<bool>("wrapped");
        QTest::newRow("list") << false;
        QTest::newRow("object") << true;
    }
    void nameserverLoadTakesBothShapes()
    {
        QFETCH(bool, wrapped);
        Fixture f;
        f.core.signIn();
        loadProduct(f, "domain", "3001", domainDetail("active"));
        const Json list = Json::array({"ns1.example.de", "ns2.example.de"});
        f.backend().on("GET", kNameserversPath, FakeReply::success(wrapped ? Json{{"nameservers", list}} : list));
        auto *screen = open<DomainNameserversScreen>();
        QTRY_COMPARE(screen->inputs().size(), 2);
        QCOMPARE(screen->inputs().at(1)->text(), QStringLiteral("ns2.example.de"));
        QCOMPARE(screen->inputs().at(1)->label(), QStringLiteral("Nameserver 2"));
    }

    void nameserverSaveBody_data()
    {
        // Typed texts are trimmed, blank ones are dropped and the order is kept. For example {"
        // ns-a  ", "", "ns-b"} sends nameservers[0]=ns-a and nameservers[1]=ns-b, with the indices
        // renumbered without gaps. All blank sends no fields at all.
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("filled and blank") << QStringList{"  ns-a  ", "", "ns-b"} << QStringList{"ns-a", "ns-b"};
        QTest::newRow("all blank") << QStringList{"", "   "} << QStringList{};
        QTest::newRow("order kept") << QStringList{"ns3.x.de", "ns1.x.de"} << QStringList{"ns3.x.de", "ns1.x.de"};
    }
    void nameserverSaveBody()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, sent);
        Fixture f;
        f.core.signIn();
        loadProduct(f, "domain", "3001", domainDetail("active"));
        f.backend().on("GET", kNameserversPath, FakeReply::success(Json::array()));
        // The PUT is delayed by 300 ms so that the busy, disabled save button can be seen before
        // the reply.
        f.backend().on("PUT", kNameserversPath, FakeReply::success().withDelay(300));
        auto *screen = open<DomainNameserversScreen>();
        QTRY_VERIFY(!screen->isLoading());
        // The screen starts with one row, so typed.size() - 1 presses of add give one row per
        // entry.
        for (int i = 1; i < typed.size(); ++i)
            QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        Fixture::settle();
        for (int i = 0; i < typed.size(); ++i)
            QTest::keyClicks(screen->inputs().at(i), typed.at(i));
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->saveButton()->isBusy());
        QVERIFY(!screen->saveButton()->isEnabled());
        QTRY_COMPARE(f.backend().count("PUT", kNameserversPath), 1);
        const auto request = f.backend().last("PUT", kNameserversPath);
        QStringList names, values;
        // Field names and values are collected in the order they were sent, so both the indices
        // and the order are checked.
        for (const auto &field : request.form) {
            names << field.first;
            values << field.second;
        }
        QStringList expectedNames;
        for (int i = 0; i < sent.size(); ++i)
            expectedNames << QStringLiteral("nameservers[%1]").arg(i);
        QCOMPARE(names, expectedNames);
        QCOMPARE(values, sent);
        QTRY_COMPARE(alertTitle(), QStringLiteral("Gespeichert"));
        QCOMPARE(alertText(), QStringLiteral("Die Nameserver wurden aktualisiert."));
        QVERIFY(!screen->saveButton()->isBusy());
        // The rows stay as typed, blank ones too; nothing is reloaded.
        QCOMPARE(screen->inputs().size(), typed.size());
        QCOMPARE(f.backend().count("GET", kNameserversPath), 1);
        // After Ok the screen stays current; a successful save does not navigate back.
        confirmAlert();
        QTRY_VERIFY(ui::openDialogs().isEmpty());
        QCOMPARE(shell::current(), screen);
    }

    void nameserverSaveRefused_data()
    {
        // With a message the server text is shown. A 422 body holding only a state and no message
        // falls back to the screen's fixed text.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server text") << "Bitte gib mindestens einen Nameserver an."
                                     << "Bitte gib mindestens einen Nameserver an.";
        QTest::newRow("no text") << "" << "Nameserver konnten nicht gespeichert werden.";
    }
    void nameserverSaveRefused()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        Fixture f;
        f.core.signIn();
        loadProduct(f, "domain", "3001", domainDetail("active"));
        f.backend().on("GET", kNameserversPath, FakeReply::success(Json::array({"ns1.example.de"})));
        f.backend().on("PUT", kNameserversPath,
                       message.isEmpty() ? FakeReply::json({{"state", "error"}}, 422) : FakeReply::error(message));
        auto *screen = open<DomainNameserversScreen>();
        QTRY_COMPARE(screen->inputs().size(), 1);
        typeInto(screen->inputs().first(), QStringLiteral("ns-neu.example.de"));
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(alertText(), shown);
        QCOMPARE(alertTitle(), QStringLiteral("Fehler"));
        // After a refusal the typed text stays and the save button works again.
        QCOMPARE(screen->inputs().first()->text(), QStringLiteral("ns-neu.example.de"));
        QVERIFY(screen->saveButton()->isEnabled());
    }

    void nameserverLoadFailsAndRetries()
    {
        Fixture f;
        f.core.signIn();
        loadProduct(f, "domain", "3001", domainDetail("active"));
        // Two replies are registered for the same route and used in turn: the first load gets the
        // 500 and the retry gets the list.
        f.backend().on("GET", kNameserversPath, FakeReply::error("kaputt", 500));
        f.backend().on("GET", kNameserversPath, FakeReply::success(Json::array({"ns1.example.de"})));
        auto *screen = open<DomainNameserversScreen>();
        QTRY_VERIFY(screen->hasFailed());
        auto *text = screen->findChild<QLabel *>(QStringLiteral("nameserversFailed"));
        QVERIFY(text && text->isVisible());
        QCOMPARE(text->text(), QStringLiteral("Nameserver konnten nicht geladen werden."));
        // While the load has failed, the save button is hidden and the failure label is shown; the
        // retry restores both.
        QVERIFY(!screen->saveButton()->isVisible());
        QTest::mouseClick(screen->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(screen->inputs().size(), 1);
        QVERIFY(!screen->hasFailed());
        QCOMPARE(screen->inputs().first()->text(), QStringLiteral("ns1.example.de"));
        QVERIFY(screen->saveButton()->isVisible());
    }

    // ---- DNS records ---------------------------------------------------------

    void dnsListStates_data()
    {
        // Columns: whether the load succeeds, how many records it returns, the expected list
        // message, and that message's top offset in pixels, where -1 means vertically centred. An
        // empty list puts its message at 80; a failure is centred and shows a retry button.
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("top"); // of the message; -1: in the middle
        QTest::newRow("records") << true << 2 << "" << 0;
        QTest::newRow("none") << true << 0 << "Noch keine DNS-Records vorhanden." << 80;
        QTest::newRow("failed") << false << 0 << "DNS-Records konnten nicht geladen werden." << -1;
    }
    void dnsListStates()
    {
        QFETCH(bool, ok);
        QFETCH(int, rows);
        QFETCH(QString, message);
        QFETCH(int, top);
        Fixture f;
        f.core.signIn();
        loadProduct(f, "domain", "3001", domainDetail("active"));
        f.backend().on("GET", kRecordsPath,
                       ok ? FakeReply::success(rows ? kTwoRecords : Json::array()) : FakeReply::error("x", 500));
        // The second registered reply serves the pull-to-refresh below. In the "records" row it is
        // never requested.
        f.backend().on("GET", kRecordsPath, FakeReply::success(kTwoRecords));
        auto *screen = open<DomainDnsScreen>();
        QTRY_VERIFY(screen->list()->state() != ui::ListView::State::Loading);
        f.shoot(QStringLiteral("dns_") + QTest::currentDataTag());
        if (message.isEmpty()) {
            QCOMPARE(screen->list()->state(), ui::ListView::State::List);
            QCOMPARE(screen->records().size(), rows);
            // DnsRecord holds id, type, name and value as strings; index 1 is the MX entry from
            // kTwoRecords.
            QCOMPARE(screen->records().at(1), (DnsRecord{"2", "MX", "@", "10 mail.example.de"}));
            return;
        }
        QCOMPARE(screen->list()->messageLabel()->text(), message);
        // The retry button is visible only after a failure, not for an empty list.
        QCOMPARE(screen->list()->retryButton()->isVisible(), !ok);
        if (top < 0)
            QVERIFY(testing::listMessageCentred(screen->list()));
        else
            QCOMPARE(testing::listMessageTop(screen->list()), top);
        // Both can be pulled down to load again.
        screen->list()->scrollArea()->triggerRefresh();
        // Both the empty and the failed state reload on a pull and then show the second reply's
        // two records.
        QTRY_COMPARE(screen->records().size(), 2);
        QCOMPARE(f.backend().count("GET", kRecordsPath), 2);
    }

    // The type badges of the list share the widest one's width, so the names
    // beside them start in one column, also with a type wider than the
    // common ones.
    void dnsNamesLineUpBesideTheirBadges()
    {
        Fixture f;
        f.core.signIn();
        loadProduct(f, "domain", "3001", domainDetail("active"));
        // DNSKEY is wider than the other type names and sits in the middle row, so its badge sets
        // the shared width.
        f.backend().on("GET", kRecordsPath,
                       FakeReply::success(records({{"1", "A", "www", "203.0.113.5"},
                                                   {"2", "DNSKEY", "www", "257 3 13 mdsswUyr"},
                                                   {"3", "CNAME", "www", "example.de"}})));
        auto *screen = open<DomainDnsScreen>();
        QTRY_COMPARE(screen->records().size(), 3);
        ui::RowsView *rows = screen->list()->rowsView();
        // Processes pending events so the grab shows the current layout.
        QApplication::processEvents();
        const QImage image = rows->grab().toImage();
        // The first white column of a row: where its name starts.
        auto nameStart = [&](int row) {
            return testing::firstWhiteColumn(image, rows->visualRect(rows->model()->index(row, 0)));
        };
        // Rows 0 and 2 must start their names at the same pixel column as the DNSKEY row; start >
        // 0 ensures a white column was found at all.
        const int start = nameStart(1);
        QVERIFY(start > 0);
        QCOMPARE(nameStart(0), start);
        QCOMPARE(nameStart(2), start);
    }

    void dnsCreateSendsTheFields_data()
    {
        // Name and value are sent trimmed, for example " www " becomes "www". The type comes from
        // the drop-down. Empty fields, as in the SRV row, are still sent, as empty strings.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("sentName");
        QTest::addColumn<QString>("sentValue");
        QTest::newRow("A") << "A" << "@" << "203.0.113.7" << "@" << "203.0.113.7";
        QTest::newRow("AAAA") << "AAAA" << " www " << "2001:db8::7" << "www" << "2001:db8::7";
        QTest::newRow("MX") << "MX" << "@" << "10 mail.example.de" << "@" << "10 mail.example.de";
        QTest::newRow("TXT") << "TXT" << "_dmarc" << "  v=DMARC1; p=none  " << "_dmarc" << "v=DMARC1; p=none";
        QTest::newRow("CNAME") << "CNAME" << "shop" << "shops.example.net." << "shop" << "shops.example.net.";
        QTest::newRow("empty sent unchanged") << "SRV" << "" << "" << "" << "";
    }
    void dnsCreateSendsTheFields()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, sentName);
        QFETCH(QString, sentValue);
        Fixture f;
        f.core.signIn();
        loadProduct(f, "domain", "3001", domainDetail("active"));
        f.backend().on("GET", kRecordsPath, FakeReply::success(kTwoRecords));
        const Json after = records({{"1", "A", "@", "203.0.113.5"}, {"9", "TXT", "neu", "angelegt"}});
        // The POST is delayed by 200 ms so the sheet is still saving while the tap and Escape
        // below arrive. Its reply carries a changed list.
        f.backend().on("POST", kRecordsPath, FakeReply::success(after).withDelay(200));
        auto *screen = open<DomainDnsScreen>();
        QTRY_COMPARE(screen->records().size(), 2);
        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->openForm());
        DnsRecordForm *form = screen->openForm();
        // A new record starts as type A, with empty inputs and the standard type list.
        QCOMPARE(form->titleLabel()->text(), QStringLiteral("Neuer Record"));
        QCOMPARE(form->type(), QStringLiteral("A"));
        QCOMPARE(form->types(), DnsRecordForm::kStandardTypes);
        QVERIFY(form->nameInput()->text().isEmpty() && form->valueInput()->text().isEmpty());
        QCOMPARE(form->nameInput()->label(), QStringLiteral("Name"));
        QCOMPARE(form->valueInput()->label(), QStringLiteral("Wert"));
        chooseType(form->typeSelect(), type);
        QCOMPARE(form->type(), type);
        QTest::keyClicks(form->nameInput(), name);
        QTest::keyClicks(form->valueInput(), value);
        f.shoot(QStringLiteral("dns_form_") + QTest::currentDataTag());
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(form->saveButton()->isBusy());
        // While it saves, neither a tap beside nor Escape closes the sheet.
        tapBeside();
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        Fixture::settle();
        QCOMPARE(screen->openForm(), form);
        QTRY_COMPARE(f.backend().count("POST", kRecordsPath), 1);
        const auto request = f.backend().last("POST", kRecordsPath);
        // The form is sent with exactly these three fields, in the order type, name, value.
        QCOMPARE(request.formNames(), QStringList({"type", "name", "value"}));
        QCOMPARE(request.formValue("type"), type);
        QCOMPARE(request.formValue("name"), sentName);
        QCOMPARE(request.formValue("value"), sentValue);
        // The list the write returned replaces the shown one; no second read.
        QTRY_VERIFY(!screen->openForm());
        // The list from the POST reply replaces the shown one; the GET count of 1 proves nothing
        // was reloaded.
        QTRY_VERIFY(screen->records().size() == 2 && screen->records().at(1).name == QLatin1String("neu"));
        QCOMPARE(f.backend().count("GET", kRecordsPath), 1);
        QVERIFY(ui::openDialogs().isEmpty());
    }

    void dnsEditOffersAnUnknownType()
    {
        Fixture f;
        f.core.signIn();
        loadProduct(f, "domain", "3001", domainDetail("active"));
        // The server sends the type in lower case, "caa", which is not among the standard types.
        f.backend().on("GET", kRecordsPath,
                       FakeReply::success(records({{"1", "A", "@", "203.0.113.5"},
                                                   {"7", "caa", "@", "0 issue \"letsencrypt.org\""}})));
        f.backend().on("PUT", kRecordsPath + "/7", FakeReply::success(kTwoRecords));
        auto *screen = open<DomainDnsScreen>();
        QTRY_COMPARE(screen->records().size(), 2);
        clickRecordButton(screen, 1, false);
        QTRY_VERIFY(screen->openForm());
        DnsRecordForm *form = screen->openForm();
        QCOMPARE(form->titleLabel()->text(), QStringLiteral("Record bearbeiten"));
        // The edit form appends the record's own type, upper-cased, as the eighth and last entry
        // and selects it, so an unknown type survives an edit.
        QCOMPARE(form->types().size(), 8);
        QCOMPARE(form->types().last(), QStringLiteral("CAA"));
        QCOMPARE(form->typeSelect()->currentText(), QStringLiteral("CAA"));
        QCOMPARE(form->nameInput()->text(), QStringLiteral("@"));
        QCOMPARE(form->valueInput()->text(), QStringLiteral("0 issue \"letsencrypt.org\""));
        typeInto(form->valueInput(), QStringLiteral("0 issue \"pki.example\""));
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count("PUT", kRecordsPath + "/7"), 1);
        const auto request = f.backend().last("PUT", kRecordsPath + "/7");
        QCOMPARE(request.formValue("type"), QStringLiteral("CAA"));
        QCOMPARE(request.formValue("value"), QStringLiteral("0 issue \"pki.example\""));
        // The list from the PUT reply replaces the shown records.
        QTRY_COMPARE(screen->records(), QList<DnsRecord>({{"1", "A", "@", "203.0.113.5"}, {"2", "MX", "@", "10 mail.example.de"}}));
    }

    void dnsUpdateConflictClosesTheSheetAndReloads()
    {
        Fixture f;
        f.core.signIn();
        loadProduct(f, "domain", "3001", domainDetail("active"));
        f.backend().on("GET", kRecordsPath, FakeReply::success(kTwoRecords));
        f.backend().on("GET", kRecordsPath, FakeReply::success(records({{"1", "A", "@", "198.51.100.1"}})));
        // A 409 whose body is HTML still yields kConflict, so the status alone picks that text.
        f.backend().on("PUT", kRecordsPath + "/1", FakeReply::html("<html>Conflict</html>", 409));
        auto *screen = open<DomainDnsScreen>();
        QTRY_COMPARE(screen->records().size(), 2);
        clickRecordButton(screen, 0, false);
        QTRY_VERIFY(screen->openForm());
        // QPointer shows the sheet is not destroyed while the alert is open.
        QPointer<DnsRecordForm> form = screen->openForm();
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(alertText(), kConflict);
        // The sheet waits for the alert.
        QVERIFY(form && screen->openForm());
        // No reload yet: it starts only after the alert is confirmed, which also closes the sheet;
        // the reload then serves the second registered GET reply of one record.
        QCOMPARE(f.backend().count("GET", kRecordsPath), 1);
        confirmAlert();
        QTRY_VERIFY(!screen->openForm());
        QTRY_COMPARE(f.backend().count("GET", kRecordsPath), 2);
        QTRY_COMPARE(screen->records().size(), 1);
        QVERIFY(ui::openDialogs().isEmpty());
    }

    void dnsCreateRefusedKeepsTheSheet()
    {
        Fixture f;
        f.core.signIn();
        loadProduct(f, "domain", "3001", domainDetail("active"));
        f.backend().on("GET", kRecordsPath, FakeReply::success(kTwoRecords));
        // A 409 on create is an ordinary refusal.
        f.backend().on("POST", kRecordsPath, FakeReply::error("Dieser Record existiert bereits.", 409));
        auto *screen = open<DomainDnsScreen>();
        QTRY_COMPARE(screen->records().size(), 2);
        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->openForm());
        QTest::keyClicks(screen->openForm()->nameInput(), QStringLiteral("www"));
        QTest::keyClicks(screen->openForm()->valueInput(), QStringLiteral("203.0.113.9"));
        QTest::mouseClick(screen->openForm()->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(alertText(), QStringLiteral("Dieser Record existiert bereits."));
        confirmAlert();
        // Only the sheet remains after the alert is confirmed. It keeps the typed name and can
        // save again, and no reload follows a refused create.
        QTRY_COMPARE(ui::openDialogs().size(), 1); // the sheet
        QVERIFY(screen->openForm());
        QCOMPARE(screen->openForm()->nameInput()->text(), QStringLiteral("www"));
        QVERIFY(screen->openForm()->saveButton()->isEnabled());
        QCOMPARE(f.backend().count("GET", kRecordsPath), 1);
    }

    void dnsDismissedSheetReloads()
    {
        Fixture f;
        f.core.signIn();
        loadProduct(f, "domain", "3001", domainDetail("active"));
        f.backend().on("GET", kRecordsPath, FakeReply::success(kTwoRecords));
        auto *screen = open<DomainDnsScreen>();
        QTRY_COMPARE(screen->records().size(), 2);
        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->openForm());
        // Dismissing the sheet without saving still reloads the list.
        tapBeside();
        QTRY_VERIFY(!screen->openForm());
        QTRY_COMPARE(f.backend().count("GET", kRecordsPath), 2);
        QCOMPARE(f.backend().count("POST", kRecordsPath), 0);
    }

    // A reload still out when a save's reply brings the new list does not
    // put the older list back.
    void dnsSavedListOutlastsAnOlderReload()
    {
        Fixture f;
        f.core.signIn();
        loadProduct(f, "domain", "3001", domainDetail("active"));
        f.backend().on("GET", kRecordsPath, FakeReply::success(kTwoRecords));
        // The second GET reply is held until openGate("reload"), so the reload started by the
        // dismissal stays unanswered while the save happens.
        f.backend().on("GET", kRecordsPath, FakeReply::success(kTwoRecords).afterGate("reload"));
        const Json three = records({{"1", "A", "@", "203.0.113.5"},
                                    {"2", "MX", "@", "10 mail.example.de"},
                                    {"3", "A", "www", "203.0.113.9"}});
        f.backend().on("POST", kRecordsPath, FakeReply::success(three));
        auto *screen = open<DomainDnsScreen>();
        QTRY_COMPARE(screen->records().size(), 2);
        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->openForm());
        tapBeside(); // dismissed: the screen reloads, and that reply is held
        QTRY_VERIFY(!screen->openForm());
        QTRY_COMPARE(f.backend().count("GET", kRecordsPath), 2);
        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->openForm());
        QTest::keyClicks(screen->openForm()->nameInput(), QStringLiteral("www"));
        QTest::keyClicks(screen->openForm()->valueInput(), QStringLiteral("203.0.113.9"));
        QTest::mouseClick(screen->openForm()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!screen->openForm());
        // The three-record list from the POST reply is shown while the older reload is still held.
        QTRY_COMPARE(screen->records().size(), 3);
        f.backend().openGate(QStringLiteral("reload"));
        // Waits until every reply has finished, so the held reload has been fully processed before
        // the last check.
        QTRY_VERIFY(!testing::repliesRunning(f.tavrel()));
        QCOMPARE(screen->records().size(), 3);
    }

    void dnsDeleteAtOnceWithButtonsDisabled()
    {
        Fixture f;
        f.core.signIn();
        loadProduct(f, "domain", "3001", domainDetail("active"));
        f.backend().on("GET", kRecordsPath, FakeReply::success(kTwoRecords));
        f.backend().on("DELETE", kRecordsPath + "/2",
                       FakeReply::success(records({{"1", "A", "@", "203.0.113.5"}})).withDelay(400));
        auto *screen = open<DomainDnsScreen>();
        QTRY_COMPARE(screen->records().size(), 2);
        // Only the button deletes: a stray Delete (after Escape) does nothing.
        screen->list()->rowsView()->setFocus();
        // End selects the last row before Delete is pressed in the list view.
        QTest::keyClick(screen->list()->rowsView(), Qt::Key_End);
        QTest::keyClick(screen->list()->rowsView(), Qt::Key_Delete);
        // The wait only gives a stray request time to leave.
        QTest::qWait(100); // only shows that nothing was sent
        QCOMPARE(f.backend().count("DELETE", kRecordsPath + "/2"), 0);
        QVERIFY(!screen->isBusy());
        clickRecordButton(screen, 1, true);
        // No question: the request leaves at once, and everything waits for it.
        QVERIFY(screen->isBusy());
        QVERIFY(!screen->addButton()->isEnabled());
        // While the delete runs, a second delete button and an edit button on row 0 do nothing: no
        // DELETE for record 1 and no sheet.
        clickRecordButton(screen, 0, true);
        clickRecordButton(screen, 0, false);
        QVERIFY(!screen->openForm());
        QTRY_COMPARE(f.backend().count("DELETE", kRecordsPath + "/2"), 1);
        QVERIFY(ui::openDialogs().isEmpty());
        QTRY_VERIFY(!screen->isBusy());
        QCOMPARE(f.backend().count("DELETE", kRecordsPath + "/1"), 0);
        QVERIFY(screen->addButton()->isEnabled());
        QCOMPARE(screen->records().size(), 1);
        // The one-record list from the DELETE reply replaces the shown one without a reload.
        QCOMPARE(f.backend().count("GET", kRecordsPath), 1);
    }

    void dnsDeleteFailureShowsAndReloads_data()
    {
        // A 409 shows kConflict in place of the server text; a 422 shows the server's text.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("conflict") << 409 << kConflict;
        QTest::newRow("refused") << 422 << "Der Record ist geschützt.";
    }
    void dnsDeleteFailureShowsAndReloads()
    {
        QFETCH(int, status);
        QFETCH(QString, shown);
        Fixture f;
        f.core.signIn();
        loadProduct(f, "domain", "3001", domainDetail("active"));
        f.backend().on("GET", kRecordsPath, FakeReply::success(kTwoRecords));
        // The second GET reply serves the reload that follows any failed delete.
        f.backend().on("GET", kRecordsPath, FakeReply::success(records({{"2", "MX", "@", "10 mail.example.de"}})));
        f.backend().on("DELETE", kRecordsPath + "/1", FakeReply::error("Der Record ist geschützt.", status));
        auto *screen = open<DomainDnsScreen>();
        QTRY_COMPARE(screen->records().size(), 2);
        clickRecordButton(screen, 0, true);
        QTRY_COMPARE(alertText(), shown);
        // The reload does not wait for the alert.
        QTRY_COMPARE(f.backend().count("GET", kRecordsPath), 2);
        QTRY_COMPARE(screen->records().size(), 1);
        // The reload has finished while the alert is still open.
        QVERIFY(!ui::openDialogs().isEmpty());
    }

    // ---- Matrix and paperless ------------------------------------------------

    void hostedScreens_data()
    {
        // Columns: the product type, its url and manage_url, whether the info card shows a URL
        // row, and the address the "Verwalten" tile opens. Matrix opens url and paperless opens
        // manage_url. Only the two plain https rows get the tile: a javascript: or file: address,
        // or a manage URL with user info, gets none. Matrix ignores manage_url, so "matrix without
        // url" has neither a row nor a tile.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("manageUrl");
        QTest::addColumn<bool>("urlRow");
        QTest::addColumn<QString>("opens"); // empty: no "Verwalten" tile
        QTest::newRow("matrix") << "matrix" << "https://chat.example.de" << "" << true << "https://chat.example.de";
        QTest::newRow("matrix without url") << "matrix" << "" << "https://x.example" << false << "";
        QTest::newRow("matrix, script url") << "matrix" << "javascript:alert(1)" << "" << true << "";
        QTest::newRow("paperless") << "paperless" << "https://docs.example.de" << "https://docs.example.de/admin"
                                   << true << "https://docs.example.de/admin";
        QTest::newRow("paperless without manage url") << "paperless" << "https://docs.example.de" << "" << true << "";
        QTest::newRow("paperless, file address") << "paperless" << "" << "file:///etc/passwd" << false << "";
        QTest::newRow("paperless, manage url with user info")
            << "paperless" << "https://docs.example.de" << "https://docs.example.de@evil.example/admin" << true << "";
    }
    void hostedScreens()
    {
        QFETCH(QString, type);
        QFETCH(QString, url);
        QFETCH(QString, manageUrl);
        QFETCH(bool, urlRow);
        QFETCH(QString, opens);
        Fixture f;
        f.core.signIn();
        loadProduct(f, type, "40", {{"id", 40}, {"name", "Team"}, {"status", "active"}, {"price", "4.99"},
                                    {"expire_at", "2027-05-31"}, {"url", url.toStdString()},
                                    {"manage_url", manageUrl.toStdString()}, {"admin_user", "admin"},
                                    {"admin_password", "geheim"}});
        const bool matrix = type == QLatin1String("matrix");
        // Cast to the common base, since the two branches of the conditional have different screen
        // types.
        HostedProductScreen *screen = matrix ? static_cast<HostedProductScreen *>(open<ProductMatrixScreen>())
                                             : open<ProductWebScreen>();
        QVERIFY(titleShown(screen, matrix ? QStringLiteral("Matrix Verwaltung") : QStringLiteral("Paperless Verwaltung")));
        QCOMPARE(screen->infoCard()->urlRow() != nullptr, urlRow);
        QCOMPARE(screen->credentials()->isVisible(), true);
        // The password is shown as the card's mask, not the "geheim" the product carries.
        QCOMPARE(screen->credentials()->passwordText(), CredentialsCard::kMask);
        // Only paperless gets a renew button.
        QCOMPARE(screen->renewButton() != nullptr, !matrix);
        QStringList labels{QStringLiteral("Backup erstellen"), QStringLiteral("Backups anzeigen")};
        if (!opens.isEmpty())
            labels << QStringLiteral("Verwalten");
        QCOMPARE(tileLabels(screen->actionGrid()), labels);
        f.shoot(QStringLiteral("hosted_") + QTest::currentDataTag());
        if (opens.isEmpty())
            return;
        QTest::mouseClick(tile(screen->actionGrid(), QStringLiteral("Verwalten")), Qt::LeftButton);
        // The tile hands the address to the URL opener plugin, which records it in launched.
        QTRY_COMPARE(f.core.plugins.urlOpener->launched, QStringList{opens});
    }

    void hostedScreenFollowsTheProduct()
    {
        Fixture f;
        f.core.signIn();
        loadProduct(f, "paperless", "50", {{"id", 50}, {"name", "Belege"}, {"status", "active"}});
        auto *screen = open<ProductWebScreen>();
        // Without manage_url there are two tiles, both enabled.
        QCOMPARE(tileLabels(screen->actionGrid()).size(), 2);
        for (ActionTile *t : screen->actionGrid()->tiles())
            QVERIFY(t->isTileEnabled());
        loadProduct(f, "paperless", "50", {{"id", 50}, {"name", "Belege"}, {"status", "suspended"},
                                           {"manage_url", "https://docs.example.de/admin"},
                                           {"suspension", {{"reason", "not_renewed"}, {"last_day", "2026-12-20"}, {"days_left", 2}}}});
        // Suspended: every tile grey, the renewal stays usable.
        QTRY_COMPARE(tileLabels(screen->actionGrid()).size(), 3);
        for (ActionTile *t : screen->actionGrid()->tiles())
            QVERIFY(!t->isTileEnabled());
        // A suspended product greys every tile, including the newly added "Verwalten", but its
        // renew button stays enabled and its pill reads "Gesperrt".
        QVERIFY(screen->renewButton()->button()->isEnabled());
        QCOMPARE(screen->infoCard()->statusPill()->text(), QStringLiteral("Gesperrt"));
    }

    void backupNow_data()
    {
        // A 200 shows the started alert. A 429 shows the server's text under "Fehler". A 502 with
        // an HTML body shows the fixed failure text.
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("matrix") << "matrix" << 200 << "Backup gestartet" << "Das Backup wird im Hintergrund erstellt.";
        QTest::newRow("paperless") << "paperless" << 200 << "Backup gestartet"
                                   << "Das Backup wird im Hintergrund erstellt.";
        QTest::newRow("refused") << "matrix" << 429 << "Fehler" << "Es läuft bereits ein Backup.";
        QTest::newRow("broken") << "paperless" << 502 << "Fehler" << "Backup konnte nicht erstellt werden.";
    }
    void backupNow()
    {
        QFETCH(QString, type);
        QFETCH(int, status);
        QFETCH(QString, title);
        QFETCH(QString, text);
        Fixture f;
        f.core.signIn();
        loadProduct(f, type, "40", {{"id", 40}, {"status", "active"}});
        const QString path = "products/" + type + "/40/backup";
        FakeReply reply = status == 200   ? FakeReply::success()
                          : status == 502 ? FakeReply::html()
                                          : FakeReply::error(QStringLiteral("Es läuft bereits ein Backup."), status);
        // Delayed by 300 ms so the greyed "Backup erstellen" tile and the ignored second tap
        // happen while the POST is open.
        f.backend().on("POST", path, reply.withDelay(300));
        HostedProductScreen *screen = type == QLatin1String("matrix")
            ? static_cast<HostedProductScreen *>(open<ProductMatrixScreen>())
            : open<ProductWebScreen>();
        QTest::mouseClick(tile(screen->actionGrid(), QStringLiteral("Backup erstellen")), Qt::LeftButton);
        QTRY_VERIFY(!tile(screen->actionGrid(), QStringLiteral("Backup erstellen"))->isTileEnabled());
        // The list stays reachable meanwhile; a second tap sends nothing.
        QVERIFY(tile(screen->actionGrid(), QStringLiteral("Backups anzeigen"))->isTileEnabled());
        QTest::mouseClick(tile(screen->actionGrid(), QStringLiteral("Backup erstellen")), Qt::LeftButton);
        QTRY_COMPARE(alertTitle(), title);
        QCOMPARE(alertText(), text);
        // Two taps send one POST with an empty body. The tile is enabled again once the alert
        // shows.
        QCOMPARE(f.backend().count("POST", path), 1);
        QVERIFY(f.backend().last("POST", path).body.isEmpty());
        QVERIFY(tile(screen->actionGrid(), QStringLiteral("Backup erstellen"))->isTileEnabled());
        // No reload of the product after a backup.
        QCOMPARE(f.backend().count("GET", "products/" + type + "/40"), 1);
    }

    void backupList_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("screenName");
        QTest::newRow("matrix") << "matrix" << "matrixBackupsScreen";
        QTest::newRow("paperless") << "paperless" << "paperlessBackupsScreen";
    }
    void backupList()
    {
        QFETCH(QString, type);
        QFETCH(QString, screenName);
        Fixture f;
        f.core.signIn();
        loadProduct(f, type, "40", {{"id", 40}, {"status", "active"}});
        // The three replies below are used in turn: a list for the first load, an empty list for
        // the first pull, and a 500 for the second.
        const QString path = "products/" + type + "/40/backups";
        // The backups differ in created_at: a date, a free text, and no field at all.
        const Json backups = Json::array({{{"id", 3}, {"created_at", "2026-12-01"}},
                                          {{"id", 2}, {"created_at", "letzte Woche"}},
                                          {{"id", 1}}});
        f.backend().on("GET", path, FakeReply::success({{"backups", backups}}));
        f.backend().on("GET", path, FakeReply::success({{"backups", Json::array()}}));
        f.backend().on("GET", path, FakeReply::error("weg", 500));
        HostedProductScreen *product = type == QLatin1String("matrix")
            ? static_cast<HostedProductScreen *>(open<ProductMatrixScreen>())
            : open<ProductWebScreen>();
        QTest::mouseClick(tile(product->actionGrid(), QStringLiteral("Backups anzeigen")), Qt::LeftButton);
        QTRY_COMPARE(shell::currentName(), screenName);
        // currentName was checked first, so the cast meets a BackupsScreen.
        auto *screen = static_cast<BackupsScreen *>(shell::current());
        QVERIFY(titleShown(screen, QStringLiteral("Backups")));
        QTRY_COMPARE(screen->list()->state(), ui::ListView::State::List);
        QList<QString> dates;
        for (const BackupRow &b : screen->backups())
            dates << b.title;
        // A date such as "2026-12-01" is shown as "01.12.2026", a non-date text is shown
        // unchanged, and a missing created_at gives an empty title.
        QCOMPARE(dates, QList<QString>({"01.12.2026", "letzte Woche", ""}));
        f.shoot(QStringLiteral("backups_") + QTest::currentDataTag());

        screen->list()->scrollArea()->triggerRefresh();
        QTRY_COMPARE(screen->list()->state(), ui::ListView::State::Empty);
        QCOMPARE(screen->list()->messageLabel()->text(), QStringLiteral("Noch keine Backups vorhanden"));
        // The empty message sits 120 pixels from the top of the list.
        QTRY_COMPARE(testing::listMessageTop(screen->list()), 120);

        // The empty message can be pulled too; a failure drops the old entries.
        screen->list()->scrollArea()->triggerRefresh();
        QTRY_COMPARE(f.backend().count("GET", path), 3);
        QTRY_COMPARE(screen->list()->state(), ui::ListView::State::Failed);
        QCOMPARE(screen->list()->messageLabel()->text(), QStringLiteral("Backups konnten nicht geladen werden."));
        // The failure clears the earlier entries rather than keeping them under the message. Retry
        // then sends a fourth GET.
        QVERIFY(screen->backups().isEmpty());
        QTest::mouseClick(screen->list()->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(f.backend().count("GET", path), 4);
    }

    // ---- Demo backend --------------------------------------------------------

    void demoDomainAndBackups()
    {
        Fixture f;
        // Routes the fake backend to the demo handlers; the session uses the demo token.
        demo::install(f.backend());
        f.core.signIn(QStringLiteral("demo-session-token"));
        QVERIFY(testing::runTask(f.tavrel()->getProductData("3001", "domain")).value_or(false));
        auto *dns = open<DomainDnsScreen>();
        QTRY_COMPARE(dns->list()->state(), ui::ListView::State::List);
        f.shoot(QStringLiteral("demo_dns"));
        QStringList types;
        for (const DnsRecord &r : dns->records())
            types << r.type;
        // The demo's records must include these five types, and the type name is the failure
        // message.
        for (const char *type : {"A", "AAAA", "MX", "TXT", "CNAME"})
            QVERIFY2(types.contains(QLatin1String(type)), type);
        const int before = int(dns->records().size());
        QTest::mouseClick(dns->addButton(), Qt::LeftButton);
        QTRY_VERIFY(dns->openForm());
        QTest::keyClicks(dns->openForm()->nameInput(), QStringLiteral("blog"));
        QTest::keyClicks(dns->openForm()->valueInput(), QStringLiteral("203.0.113.77"));
        QTest::mouseClick(dns->openForm()->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(dns->records().size(), before + 1);
        // The new record is expected at the end of the list, at index before; deleting it brings
        // the count back.
        clickRecordButton(dns, before, true);
        QTRY_COMPARE(dns->records().size(), before);
        dns->goBack();

        // The demo refuses an empty nameserver list with its text.
        auto *ns = open<DomainNameserversScreen>();
        // The demo starts with two nameservers. Both are cleared before saving, which the demo
        // refuses with its text.
        QTRY_COMPARE(ns->inputs().size(), 2);
        for (ui::InputField *input : ns->inputs())
            typeInto(input, QString());
        QTest::mouseClick(ns->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(alertText(), QStringLiteral("Bitte gib mindestens einen Nameserver an."));
        confirmAlert();
        ns->goBack();

        QVERIFY(testing::runTask(f.tavrel()->getProductData("4001", "matrix")).value_or(false));
        auto *matrix = open<ProductMatrixScreen>();
        QVERIFY(tile(matrix->actionGrid(), QStringLiteral("Verwalten")));
        // The Matrix screen offers a copy button for the user name, and its backups screen lists
        // at least two entries.
        QVERIFY(matrix->credentials()->copyUserButton());
        auto *backups = open<MatrixBackupsScreen>();
        QTRY_COMPARE(backups->list()->state(), ui::ListView::State::List);
        QVERIFY(backups->backups().size() >= 2);
        QVERIFY(testing::runTask(f.tavrel()->getProductData("5002", "paperless")).value_or(false));
        auto *paperless = open<ProductWebScreen>();
        QVERIFY(tile(paperless->actionGrid(), QStringLiteral("Verwalten")));
    }
};

// QTEST_MAIN creates the application and runs each private slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDomainScreens)
#include "test_domain_screens.moc"
