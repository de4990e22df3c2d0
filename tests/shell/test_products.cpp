/*
 * Checks the dashboard product list and what happens when a row is opened. Each test builds a
 * `Fixture` and puts a product list on the controller, which `Services` turns into model rows.
 * `showServices` then makes a page with that list the only screen. The tests read rows through
 * `product_row` roles on column 0, the view's geometry and painted pixels, and the accessibility
 * tree. A tap or Return on a row starts a detail request behind a blocking loading dialog; a reply
 * opens the type's screen, and a failure shows a red snackbar. The last tests cover
 * `ProductInfoCard` and which addresses it will open.
 */
#include "support/wait_bound.h"
#include "shell_fixture.h"

#include "screens/dashboard/components/product_info_card.h"
#include "screens/dashboard/components/product_status_presentation.h"
#include "screens/dashboard/components/services.h"
#include "theme/app_theme.h"
#include "ui/controls.h"
#include "ui/elided_label.h"
#include "ui/list_view.h"
#include "widget/info_row.h"
#include "widget/tap_area.h"

#include <QAccessible>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

using testing::FakeReply;
using shell::Fixture;
using json = nlohmann::ordered_json;

namespace {

// A page with the product list on it.
Services *showServices()
{
    // The list sits in a plain page with a vertical layout, so it is laid out the way a screen
    // would be before the navigator shows it.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    auto *col = new QVBoxLayout(page);
    auto *services = new Services;
    col->addWidget(services);
    // `replaceAll` leaves this page as the current screen, so `shell::current()` captured later in
    // a test is this page. `settle` runs before returning, so callers see the rows already filled.
    ui::Navigator::instance().replaceAll(page);
    Fixture::settle();
    return services;
}

// Lets test data be written as inline JSON objects; any key left out is simply absent from the
// parsed product.
Produkt product(const json &j)
{
    return Produkt::fromJson(j);
}

// What one column of the list shows, row by row.
QStringList column(Services *s, int role)
{
    // Reads one role from column 0 of each row, in model order. For the five products in
    // `listFollowsTheController`, it returns five strings in the server's order.
    QStringList out;
    for (int row = 0; row < s->model()->rowCount(); ++row)
        out << s->model()->index(row, 0).data(role).toString();
    return out;
}

// Returns the raw `QVariant`, so a caller can take `toString()` for labels or `value<QColor>()`
// for the status colour.
QVariant shown(Services *s, int row, int role)
{
    return s->model()->index(row, 0).data(role);
}

// A failing `QVERIFY` here returns only from this helper, not from the calling test.
void tap(TapArea *area)
{
    QVERIFY(area);
    QTest::mouseClick(area, Qt::LeftButton, {}, area->rect().center());
}

// A click on the row as it shows.
void tapRow(Services *s, int row)
{
    // Clicking the centre of an off-screen row's `visualRect` would hit nothing, so the row must
    // be in view first. As in `tap`, a failed check only leaves this helper.
    ui::RowsView *view = s->rowsView();
    const QModelIndex index = s->model()->index(row, 0);
    QVERIFY(view->indexesInView().contains(index));
    QTest::mouseClick(view, Qt::LeftButton, {}, view->visualRect(index).center());
}

// Ids run from 1 to `count`, so the product with id n sits at index n-1.
// `longListByKeyboardAndReload` relies on this to replace one product.
QList<Produkt> manyProducts(int count)
{
    QList<Produkt> out;
    for (int i = 1; i <= count; ++i)
        out << product({{"id", i}, {"type", "kvm"}, {"status", "active"}, {"expire_at", "2027-01-31"}});
    return out;
}

// The colour of the painted pixel, to compare with what the row should show.
bool near(QColor painted, QColor expected)
{
    // Compares red, green and blue only, each within 4, so rounding from blending does not fail a
    // pixel check; alpha is ignored.
    return qAbs(painted.red() - expected.red()) <= 4 && qAbs(painted.green() - expected.green()) <= 4
           && qAbs(painted.blue() - expected.blue()) <= 4;
}

// Blends `top` over `below` per channel and rounds half up. For example, with top red 0, below red
// 200 and opacity 0.15: 200 + (0 - 200) * 0.15 + 0.5 = 170.5, which becomes 170. The result is
// always opaque.
QColor over(const QColor &top, double opacity, const QColor &below)
{
    return QColor(int(below.red() + (top.red() - below.red()) * opacity + 0.5),
                  int(below.green() + (top.green() - below.green()) * opacity + 0.5),
                  int(below.blue() + (top.blue() - below.blue()) * opacity + 0.5));
}

// The detail reply for product 12. Its price is a string that must arrive as the number 14.99, and
// other tests overwrite `type` to reach each screen.
json kvmDetail()
{
    return {{"id", 12},          {"name", "Frankfurt"},       {"expire_at", "2027-03-07"}, {"status", "active"},
            {"price", "14.99"},  {"manage_url", "https://panel.example/12"}, {"type", "kvm"},
            {"url", ""},         {"ip", "203.0.113.10"},      {"admin_user", "root"},       {"admin_password", "pw"}};
}

} // namespace

// Each slot builds its own `Fixture`, so no state carries over between rows or tests.
class TestProducts : public QObject {
    Q_OBJECT
private slots:
    // Status matching ignores case, as the `ACTIVE` row shows. A status with no mapping shows its
    // raw text in white at 54 %.
    void statusPresentation_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("color");
        QTest::newRow("active") << "active" << "Aktiv" << theme::kGreen;
        QTest::newRow("ACTIVE") << "ACTIVE" << "Aktiv" << theme::kGreen;
        QTest::newRow("suspended") << "suspended" << "Gesperrt" << theme::kRed;
        QTest::newRow("pending") << "pending" << "In Bearbeitung" << theme::kAmber;
        QTest::newRow("provisioning") << "provisioning" << "Wird eingerichtet" << theme::kAmber;
        QTest::newRow("error") << "error" << "Fehler" << theme::kRed;
        QTest::newRow("archived") << "archived" << "archived" << theme::white(0.54);
    }
    void statusPresentation()
    {
        QFETCH(QString, raw);
        QFETCH(QString, label);
        QFETCH(QColor, color);
        // 900 is the window width handed to the fixture.
        Fixture f(900);
        // No `expire_at` is given; only the status matters for this test.
        f.tavrel()->products = QList<Produkt>{product({{"id", 7}, {"type", "kvm"}, {"status", raw.toStdString()}})};
        Services *services = showServices();
        QCOMPARE(services->model()->rowCount(), 1);
        QCOMPARE(shown(services, 0, product_row::StatusLabel).toString(), label);
        QCOMPARE(shown(services, 0, product_row::StatusColor).value<QColor>(), color);
        // As painted: the pill's fill is the colour at 15 % on the row.
        ui::RowsView *view = services->rowsView();
        const QRect row = view->visualRect(services->model()->index(0, 0));
        // Uses the same tile geometry as the painter, so the pixel probes land inside the pill and
        // beside it.
        const QRect pill = ProductTile(f.tavrel()->products.value().first()).parts(row).pill;
        const QImage image = view->grab().toImage();
        // Six pixels in from the row's left edge, the row shows the page background and has no
        // fill of its own there.
        QVERIFY(near(image.pixelColor(row.left() + 6, row.center().y()), theme::kBackground));
        // Four pixels into the pill, the fill must be the status colour at 15 % over the
        // background, as `over` computes it.
        QVERIFY(near(image.pixelColor(pill.left() + 4, pill.center().y()), over(color, 0.15, theme::kBackground)));
        // The header card shows the same.
        ProductInfoCard card(QStringLiteral("7"), QString(), QString(), product_status::parse(raw), 0, std::nullopt,
                             QStringLiteral("/ Monat"), raw);
        QCOMPARE(card.statusPill()->text(), label);
        QCOMPARE(card.statusPill()->color(), color);
    }

    void rowsByType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suspension");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("pill");
        // Only domains show their name. Other known types show "Type #id", and an unknown type
        // shows "Produkt #12" with the `dns` icon.
        QTest::newRow("kvm named") << "kvm" << "Frankfurt" << "" << "RootServer #12" << "computer" << "Aktiv";
        // A `payment_due` suspension changes the pill only for domains; a suspended root server
        // still reads "Aktiv".
        QTest::newRow("kvm suspended") << "kvm" << "" << "payment_due" << "RootServer #12" << "computer" << "Aktiv";
        QTest::newRow("paperless") << "paperless" << "x" << "" << "Paperless #12" << "description" << "Aktiv";
        QTest::newRow("gameserver") << "gameserver" << "x" << "" << "GameServer #12" << "sports_esports" << "Aktiv";
        QTest::newRow("domain") << "domain" << "tavrel.de" << "" << "tavrel.de" << "language" << "Aktiv";
        QTest::newRow("domain unnamed") << "domain" << "" << "" << "Domain #12" << "language" << "Aktiv";
        QTest::newRow("domain due") << "domain" << "tavrel.de" << "payment_due" << "tavrel.de" << "language"
                                    << "Zahlung offen";
        QTest::newRow("matrix") << "matrix" << "x" << "" << "Matrix #12" << "forum" << "Aktiv";
        QTest::newRow("other type") << "vpn" << "x" << "" << "Produkt #12" << "dns" << "Aktiv";
    }
    void rowsByType()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, suspension);
        QFETCH(QString, shownName);
        QFETCH(QString, icon);
        QFETCH(QString, pill);
        // The date `2027-03-07` must come out as "Läuft bis 07.03.2027", day.month.year.
        json j = {{"id", 12}, {"type", type.toStdString()}, {"name", name.toStdString()}, {"status", "active"},
                  {"expire_at", "2027-03-07"}};
        // The `suspension` key is added only when the row has one, so the case without the key is
        // tested too.
        if (!suspension.isEmpty())
            j["suspension"] = suspension.toStdString();
        Fixture f(900);
        f.tavrel()->products = QList<Produkt>{product(j)};
        Services *services = showServices();
        QCOMPARE(shown(services, 0, product_row::Name).toString(), shownName);
        QCOMPARE(shown(services, 0, product_row::Icon).toString(), icon);
        QCOMPARE(shown(services, 0, product_row::StatusLabel).toString(), pill);
        // The colour follows the status.
        QCOMPARE(shown(services, 0, product_row::StatusColor).value<QColor>(), theme::kGreen);
        QCOMPARE(shown(services, 0, product_row::Expiry).toString(), QStringLiteral("Läuft bis 07.03.2027"));
        // Child 0 of the view's accessible interface is the first row. Its description is the
        // expiry text, a comma and the pill label.
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(services->rowsView())->child(0);
        QCOMPARE(row->text(QAccessible::Name), shownName);
        QCOMPARE(row->text(QAccessible::Description), QStringLiteral("Läuft bis 07.03.2027, ") + pill);
    }

    void listFollowsTheController()
    {
        Fixture f(1000);
        Services *services = showServices();
        // Before the first load and with an empty list: the same message.
        QVERIFY(services->emptyLabel());
        QCOMPARE(services->emptyLabel()->text(), QStringLiteral("Du besitzt keine Dienste"));
        f.shoot(QStringLiteral("products_empty"));
        f.tavrel()->products = QList<Produkt>{
            product({{"id", 1}, {"type", "kvm"}, {"status", "active"}, {"expire_at", "2027-01-31"}}),
            product({{"id", 2}, {"type", "gameserver"}, {"status", "suspended"}, {"expire_at", "2026-12-10"}}),
            product({{"id", 3}, {"type", "domain"}, {"name", "tavrel.de"}, {"status", "active"},
                     {"suspension", "payment_due"}, {"expire_at", ""}}),
            product({{"id", 4}, {"type", "paperless"}, {"status", "provisioning"}, {"expire_at", "2027-02-01"}}),
            product({{"id", 5}, {"type", "matrix"}, {"status", "ARCHIVED"}, {"expire_at", "kein Datum"}})};
        // Without `settle`, the model would not yet have picked up the new list.
        Fixture::settle();
        // Once rows exist, `emptyLabel()` returns null rather than a hidden label.
        QVERIFY(!services->emptyLabel());
        // The server's order, nothing sorted.
        QCOMPARE(column(services, product_row::Name),
                 QStringList({"RootServer #1", "GameServer #2", "tavrel.de", "Paperless #4", "Matrix #5"}));
        // Expiry text is not checked: an empty date gives "Läuft bis " and text that is not a date
        // passes through as it is.
        QCOMPARE(column(services, product_row::Expiry),
                 QStringList({"Läuft bis 31.01.2027", "Läuft bis 10.12.2026", "Läuft bis ", "Läuft bis 01.02.2027",
                              "Läuft bis kein Datum"}));
        // `ARCHIVED` has no mapping and shows as written. A domain with `payment_due` reads
        // "Zahlung offen" even though its status is `active`.
        QCOMPARE(column(services, product_row::StatusLabel),
                 QStringList({"Aktiv", "Gesperrt", "Zahlung offen", "Wird eingerichtet", "ARCHIVED"}));
        // All five show, each as tall as a row, 10 apart.
        ui::RowsView *view = services->rowsView();
        QCOMPARE(view->indexesInView().size(), 5);
        const QRect first = view->visualRect(services->model()->index(0, 0));
        const QRect second = view->visualRect(services->model()->index(1, 0));
        QCOMPARE(first.height(), ProductTile::height());
        // `bottom() + 1` is the first pixel after the first row, so the gap between rows is
        // exactly 10.
        QCOMPARE(second.top(), first.bottom() + 1 + 10);
        // Rows span the refresh area's viewport, not the whole window.
        QCOMPARE(first.width(), services->refreshArea()->viewport()->width());
        f.shoot(QStringLiteral("products_list"));
        // An empty list brings the label back and hides the view.
        f.tavrel()->products = QList<Produkt>();
        Fixture::settle();
        QVERIFY(services->emptyLabel());
        QVERIFY(services->emptyLabel()->isVisible());
        // The model also drops to zero rows, so no stale rows are left behind the label.
        QCOMPARE(services->model()->rowCount(), 0);
        QVERIFY(!view->isVisible());
    }

    // A long list: the keys move and open rows; a reload keeps the place.
    void longListByKeyboardAndReload()
    {
        // A height of 700 shows only part of the 400 rows, which the next check confirms.
        Fixture f(1000, 700);
        f.core.signIn();
        // Only product 7's detail is stubbed, because that is the row the keys will open.
        f.backend().on("GET", "products/kvm/7", FakeReply::success(kvmDetail()));
        f.tavrel()->products = manyProducts(400);
        Services *services = showServices();
        ui::RowsView *view = services->rowsView();
        QScrollBar *bar = services->refreshArea()->verticalScrollBar();
        QVERIFY(view->indexesInView().size() < 15);
        // Tab into the list: the first row is current; down six times opens #7.
        view->setFocus(Qt::TabFocusReason);
        // Tab focus makes row 0 (id 1) current. Six presses of Down move to index 6, which is id
        // 7.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->currentIndex().data(product_row::Id).toString(), QStringLiteral("7"));
        QTest::keyClick(view, Qt::Key_Return);
        // Waits until the loading dialog has closed before counting requests.
        QTRY_VERIFY(ui::openDialogs().isEmpty());
        QCOMPARE(f.backend().count("GET", "products/kvm/7"), 1);
        // The root-server screen opened; back on the list, where it was.
        QTRY_COMPARE(shell::currentName(), QStringLiteral("productKvmScreen"));
        // Going back returns to the list page. Focus is set again because the detail screen had
        // taken it.
        ui::Navigator::instance().back();
        Fixture::settle();
        view->setFocus(Qt::OtherFocusReason);
        // Down the list to a row far below.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(view, Qt::Key_PageDown);
        const QString id = view->currentIndex().data(product_row::Id).toString();
        QVERIFY(id.toInt() > 40);
        QVERIFY(bar->value() > 0);
        QVERIFY(view->indexesInView().contains(view->currentIndex()));
        f.shoot(QStringLiteral("products_long_list"));

        // The poll brings the same products, one with another status.
        QSignalSpy resets(services->model(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(services->model(), &QAbstractItemModel::dataChanged);
        const int scrolled = bar->value();
        QList<Produkt> next = manyProducts(400);
        // Per `manyProducts`, index id - 1 holds the current product, so only that row changes
        // status.
        next[id.toInt() - 1] =
            product({{"id", id.toInt()}, {"type", "kvm"}, {"status", "suspended"}, {"expire_at", "2027-01-31"}});
        f.tavrel()->products = next;
        Fixture::settle();
        QCOMPARE(resets.count(), 0);
        // One `dataChanged` for the single changed row: unchanged rows raise no signal.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(view->currentIndex().data(product_row::Id).toString(), id);
        QCOMPARE(view->currentIndex().data(product_row::StatusLabel).toString(), QStringLiteral("Gesperrt"));
        QCOMPARE(bar->value(), scrolled);
        QVERIFY(view->hasFocus());
        // A new product on top: the same product stays current.
        next.prepend(product({{"id", 999}, {"type", "domain"}, {"name", "neu.de"}, {"status", "pending"}}));
        f.tavrel()->products = next;
        Fixture::settle();
        QCOMPARE(resets.count(), 0);
        QCOMPARE(shown(services, 0, product_row::Name).toString(), QStringLiteral("neu.de"));
        QCOMPARE(view->currentIndex().data(product_row::Id).toString(), id);
        QCOMPARE(bar->value(), scrolled);
        QVERIFY(view->hasFocus());
    }

    void successfulLoadCopiesTheProduct()
    {
        Fixture f(1000);
        f.core.signIn();
        // The 150 ms delay keeps the loading dialog open long enough to inspect it.
        f.backend().on("GET", "products/kvm/12", FakeReply::success(kvmDetail()).withDelay(150));
        f.tavrel()->products = QList<Produkt>{product({{"id", 12}, {"type", "kvm"}, {"status", "active"}})};
        Services *services = showServices();
        QWidget *page = shell::current();
        tapRow(services, 0);
        // The blocking dialog while it loads.
        QCOMPARE(ui::openDialogs().size(), 1);
        QVERIFY(ui::openDialogs().first()->isLoading());
        QCOMPARE(ui::openDialogs().first()->widget()->findChild<QLabel *>(QStringLiteral("loadingText"))->text(),
                 QStringLiteral("Deine Daten werden geladen, bitte warten..."));
        f.shoot(QStringLiteral("products_loading"));
        QTRY_VERIFY(ui::openDialogs().isEmpty());
        QCOMPARE(f.backend().count("GET", "products/kvm/12"), 1);
        // The detail reply is copied into the controller's fields, with the price turned from text
        // into a number.
        QCOMPARE(f.tavrel()->productId.value(), QStringLiteral("12"));
        QCOMPARE(f.tavrel()->productName.value(), QStringLiteral("Frankfurt"));
        QCOMPARE(f.tavrel()->price.value(), 14.99);
        QCOMPARE(f.tavrel()->ip.value(), QStringLiteral("203.0.113.10"));
        QCOMPARE(f.tavrel()->kvmRootPassword.value(), QStringLiteral("pw"));
        // Then the root-server screen opens on top of the list.
        QTRY_COMPARE(shell::currentName(), QStringLiteral("productKvmScreen"));
        // The list page stays just below the new screen on the navigator stack.
        QCOMPARE(ui::Navigator::instance().screens().at(ui::Navigator::instance().depth() - 2), page);
        // A successful load shows no snackbar.
        QVERIFY(!shell::overlay("snackbar"));
    }

    void successfulLoadOpensTheScreenOfTheType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("destination");
        QTest::newRow("kvm") << "kvm" << int(Destination::productKvm);
        QTest::newRow("paperless") << "paperless" << int(Destination::productWeb);
        QTest::newRow("gameserver") << "gameserver" << int(Destination::productGameserver);
        QTest::newRow("domain") << "domain" << int(Destination::productDomain);
        QTest::newRow("matrix") << "matrix" << int(Destination::productMatrix);
        // -1 marks a type with no screen: the request then goes to the `unknown` path and no
        // screen opens.
        QTest::newRow("unknown") << "vpn" << -1;
    }
    void successfulLoadOpensTheScreenOfTheType()
    {
        QFETCH(QString, type);
        QFETCH(int, destination);
        Fixture f(1000);
        f.core.signIn();
        shell::labelledDestinations();
        // Known types use their own name in the request path; an unknown type uses `unknown`.
        const QString segment = destination < 0 ? QStringLiteral("unknown") : type;
        json detail = kvmDetail();
        detail["type"] = type.toStdString();
        f.backend().on("GET", "products/" + segment + "/12", FakeReply::success(detail));
        f.tavrel()->products = QList<Produkt>{product({{"id", 12}, {"type", type.toStdString()}, {"status", "active"}})};
        Services *services = showServices();
        QWidget *page = shell::current();
        tapRow(services, 0);
        QTRY_VERIFY(ui::openDialogs().isEmpty());
        QCOMPARE(f.backend().count("GET", "products/" + segment + "/12"), 1);
        if (destination < 0)
            QCOMPARE(shell::current(), page);
        else
            QCOMPARE(shell::currentName(), shell::destinationName(Destination(destination)));
    }

    void failedLoadShowsTheSnackbarAndNoScreen_data()
    {
        QTest::addColumn<int>("kind");
        // 0 is a 404 reply, 1 is a signed-out user, and 2 is an unknown type whose `unknown` path
        // has no stub.
        QTest::newRow("error reply") << 0;
        QTest::newRow("not signed in") << 1;
        QTest::newRow("unknown type") << 2;
    }
    void failedLoadShowsTheSnackbarAndNoScreen()
    {
        QFETCH(int, kind);
        Fixture f(1000);
        ui::clock::setScale(1); // the snackbar stays its 3 s
        if (kind != 1)
            f.core.signIn();
        shell::labelledDestinations();
        f.backend().on("GET", "products/kvm/12", FakeReply::error("weg", 404));
        // Only kind 2 uses a type with no screen, so its request goes to the `unknown` path.
        const char *type = kind == 2 ? "vpn" : "kvm";
        f.tavrel()->products = QList<Produkt>{product({{"id", 12}, {"type", type}, {"status", "active"}})};
        Services *services = showServices();
        QWidget *page = shell::current();
        tapRow(services, 0);
        QTRY_VERIFY(shell::overlay("snackbar"));
        QVERIFY(ui::openDialogs().isEmpty());
        // The failure keeps the list page as the current screen.
        QCOMPARE(shell::current(), page);
        QWidget *bar = shell::overlay("snackbar");
        QCOMPARE(bar->findChild<QLabel *>(QStringLiteral("snackbarTitle"))->text(), QStringLiteral("Fehler"));
        QCOMPARE(bar->findChild<QLabel *>(QStringLiteral("snackbarText"))->text(),
                 QStringLiteral("Es ist ein Fehler aufgetreten"));
        // The snackbar is styled with the red theme colour.
        QVERIFY(bar->styleSheet().contains(theme::css(theme::kRed)));
        if (kind == 1)
            QCOMPARE(f.backend().count(), 0);
        if (kind == 2)
            QCOMPARE(f.backend().count("GET", "products/unknown/12"), 1);
        if (kind == 0)
            f.shoot(QStringLiteral("products_failed"));
        QCOMPARE(services->model()->rowCount(), 1); // the list stays
    }

    // The loading dialog goes through its own handle: an alert that opened
    // meanwhile stays open.
    void onlyTheLoadingDialogCloses()
    {
        Fixture f(1000);
        f.core.signIn();
        // The 200 ms delay gives time to open a second dialog while the load is running.
        f.backend().on("GET", "products/kvm/12", FakeReply::success(kvmDetail()).withDelay(200));
        f.tavrel()->products = QList<Produkt>{product({{"id", 12}, {"type", "kvm"}, {"status", "active"}})};
        Services *services = showServices();
        tapRow(services, 0);
        QCOMPARE(ui::openDialogs().size(), 1);
        ui::AlertOptions push;
        push.type = ui::AlertType::Info;
        push.title = QStringLiteral("Neue Nachricht");
        push.text = QStringLiteral("Hallo");
        // Not dismissible, so nothing but its own handle can close it during the wait.
        push.dismissible = false;
        const ui::Dialog other = ui::showAlert(push);
        QCOMPARE(ui::openDialogs().size(), 2);
        // When the reply arrives, only the loading dialog closes; the alert stays first and open.
        QTRY_COMPARE(ui::openDialogs().size(), 1);
        QCOMPARE(ui::openDialogs().first(), other);
        QVERIFY(other->isOpen());
        QCOMPARE(f.tavrel()->productId.value(), QStringLiteral("12"));
    }

    void maintenanceWhileLoadingLeavesOnlyTheMaintenanceAlert()
    {
        Fixture f(1000);
        ui::clock::setScale(1);
        f.core.signIn();
        // A 503 with an error body turns the load into a maintenance alert instead of the loading
        // dialog.
        f.backend().on("GET", "products/kvm/12",
                       FakeReply::json({{"state", "error"}, {"message", "Wartung"}}, 503).withDelay(100));
        f.tavrel()->products = QList<Produkt>{product({{"id", 12}, {"type", "kvm"}, {"status", "active"}})};
        Services *services = showServices();
        tapRow(services, 0);
        // Waits until the one dialog left is the maintenance alert, not the loader.
        QTRY_VERIFY(ui::openDialogs().size() == 1 && !ui::openDialogs().first()->isLoading());
        const ui::Dialog maintenance = ui::openDialogs().first();
        // Confirming that alert ends in the snackbar and leaves no dialog open.
        QTest::mouseClick(maintenance->widget()->findChild<QPushButton *>(QStringLiteral("alertConfirm")),
                          Qt::LeftButton);
        QTRY_VERIFY(shell::overlay("snackbar"));
        QVERIFY(ui::openDialogs().isEmpty());
    }

    void infoCard_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("priceText");
        // The price gets two decimals and a euro sign before the suffix: 12.5 becomes "12.50€ /
        // Monat".
        QTest::newRow("monthly") << "Frankfurt" << 12.5 << "/ Monat" << "" << "Frankfurt" << "12.50€ / Monat";
        // An empty name falls back to "Produkt #12" as the title.
        QTest::newRow("yearly, no name") << "" << 7.0 << "/ Jahr" << "" << "Produkt #12" << "7.00€ / Jahr";
        QTest::newRow("with address") << "Belege" << 7.0 << "/ Monat" << "https://belege.example.org" << "Belege"
                                      << "7.00€ / Monat";
    }
    void infoCard()
    {
        QFETCH(QString, name);
        QFETCH(double, price);
        QFETCH(QString, suffix);
        QFETCH(QString, url);
        QFETCH(QString, title);
        QFETCH(QString, priceText);
        Fixture f(700);
        // With no address, an optional holding an empty string is passed; the card then creates no
        // address row.
        auto *card = new ProductInfoCard(QStringLiteral("12"), name, QStringLiteral("2025-03-07"),
                                         ProductStatus::active, price,
                                         url.isEmpty() ? std::optional<QString>(QString()) : std::optional(url),
                                         suffix, QStringLiteral("active"));
        auto *page = new QWidget;
        auto *col = new QVBoxLayout(page);
        col->addWidget(card);
        col->addStretch();
        ui::Navigator::instance().replaceAll(page);
        Fixture::settle();
        QCOMPARE(card->titleLabel()->text(), title);
        QStringList values;
        // The rows are read in child order: id, date and price, with `2025-03-07` shown as
        // 07.03.2025.
        for (InfoRow *row : card->findChildren<InfoRow *>())
            values << row->valueLabel()->text();
        QCOMPARE(values, QStringList({"12", "07.03.2025", priceText}));
        QCOMPARE(card->urlRow() != nullptr, !url.isEmpty());
        if (card->urlRow()) {
            f.shoot(QStringLiteral("product_info_card"));
            tap(card->urlRow());
            // A tap opens the address once, in the `externalApplication` mode.
            QTRY_COMPARE(f.core.plugins.urlOpener->launched, QStringList({url}));
            QCOMPARE(f.core.plugins.urlOpener->modes, QStringList({"externalApplication"}));
        }
    }

    // Addresses from the server reach the browser only as web addresses.
    void onlyWebAddressesAreOpened_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        // Only http or https, in any case and with a host, count as web addresses.
        QTest::newRow("https") << "https://chat.example.org/" << true;
        QTest::newRow("http") << "http://chat.example.org" << true;
        QTest::newRow("HTTPS capitals") << "HTTPS://chat.example.org" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("custom scheme") << "tavrel://topup" << false;
        QTest::newRow("no scheme") << "chat.example.org" << false;
        QTest::newRow("no host") << "https:///x" << false;
    }
    void onlyWebAddressesAreOpened()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        Fixture f(700);
        // The price is 1 and the raw status is empty; only the address matters here.
        ProductInfoCard card(QStringLiteral("12"), QStringLiteral("x"), QString(), ProductStatus::active, 1, url,
                             QStringLiteral("/ Monat"), QString());
        QVERIFY(card.urlRow());
        // Drawn as a link only where a tap opens it; else plain text.
        auto *address = card.findChild<ui::ElidedLabel *>(QStringLiteral("productInfoUrl"));
        QVERIFY(address);
        // Underline and accent colour mark the addresses that can be opened; the rest are white
        // plain text.
        QCOMPARE(address->font().underline(), opened);
        QCOMPARE(address->color(), opened ? theme::kAccent : theme::kWhite);
        QCOMPARE(card.urlRow()->isInteractive(), opened);
        // An address that cannot be opened also cannot take focus.
        QCOMPARE(card.urlRow()->focusPolicy() != Qt::NoFocus, opened);
        card.urlRow()->tap();
        if (opened) {
            // An open may arrive later, so the test waits up to the shared bound.
            QTRY_COMPARE_WITH_TIMEOUT(f.core.plugins.urlOpener->launched.size(), 1, testing::kWaitMs);
        } else {
            // The short wait gives a late open the chance to show before the count is checked.
            QTest::qWait(20); // nothing may be opened
            QCOMPARE(f.core.plugins.urlOpener->launched.size(), 0);
        }
    }
};

QTEST_MAIN(TestProducts)
#include "test_products.moc"
