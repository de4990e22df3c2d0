/*
 * Checks the signed-in main screen: its start loads, the login-name prompt, how menu, header and
 * tile grid change with width, the Tab order, the drawer, the staff entries, menu navigation,
 * sign-out, and scrolling in small windows. Each test builds a shell::Fixture, sets fake backend
 * replies (signInWithProfile supplies a default profile, empty products and affiliate data), then
 * calls openMain, which makes a new MainScreen the navigator's only screen. Replies are set before
 * openMain; replacing one that signInWithProfile set goes through off, then on. Most tests then
 * wait on waitForStartLoads, because the three loads arrive asynchronously and a late reply would
 * overwrite what a test is checking.
 */
#include "support/pixels.h"
#include "support/tab_walk.h"
#include "support/wait_bound.h"
#include "shell_fixture.h"

#include "maintenance_aware_client.h"
#include "responsive.h"
#include "screens/dashboard/components/dashboard.h"
#include "screens/dashboard/components/file_info_card.h"
#include "screens/dashboard/components/header.h"
#include "screens/dashboard/components/profile_card.h"
#include "screens/dashboard/components/services.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/main/components/side_menu.h"
#include "screens/main/login_screen.h"
#include "screens/main/login_username_prompt_screen.h"
#include "screens/main/main_screen.h"

#include "ui/elided_label.h"
#include "ui/spinner.h"
#include "ui/list_view.h"
#include "widget/tap_area.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QLineEdit>
#include <QNetworkReply>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWheelEvent>

using testing::FakeReply;
using shell::Fixture;

namespace {

// Returns the screen only after four rounds of event processing. Tests still wait for the network
// loads themselves; settle only lets queued events run.
MainScreen *openMain()
{
    auto *screen = new MainScreen;
    ui::Navigator::instance().replaceAll(screen);
    Fixture::settle();
    return screen;
}

// Clicks the centre of the area. A null area fails the check here rather than handing null to
// mouseClick.
void tap(TapArea *area)
{
    QVERIFY(area);
    QTest::mouseClick(area, Qt::LeftButton, {}, area->rect().center());
}

// openDialogs lists the oldest dialog first, so last() is the one on top, the alert opened most
// recently; with no dialog open the result is null.
QPushButton *alertButton(const char *name)
{
    const auto open = ui::openDialogs();
    return open.isEmpty() ? nullptr : open.last()->widget()->findChild<QPushButton *>(QLatin1String(name));
}

// Ids run from 1 to count, all active kvm products with the same expiry; a count of 0 gives an
// empty array and so an empty list.
nlohmann::ordered_json someProducts(int count)
{
    nlohmann::ordered_json products = nlohmann::ordered_json::array();
    for (int i = 1; i <= count; ++i)
        products.push_back({{"id", i}, {"type", "kvm"}, {"status", "active"}, {"expire_at", "2027-01-31"}});
    return products;
}

// The part of the main screen a Tab stop lies in.
QString regionOf(MainScreen *main, QWidget *w)
{
    DashboardScreen *d = main->dashboard();
    // The regions are tried in this order, and the first that is w or an ancestor of it names the
    // stop. A widget outside all four is returned as testing::describe's text, so a wrong stop
    // shows up by name in the comparison.
    const QList<QPair<QWidget *, QString>> regions{{main->dockedMenu(), "menu"},
                                                    {d->header(), "header"},
                                                    {d->overview(), "tiles"},
                                                    {d->services(), "list"}};
    for (const auto &[region, name] : regions)
        if (w && (w == region || region->isAncestorOf(w)))
            return name;
    return testing::describe(w);
}

// The staff section's entries, by the titles menu->entry looks them up with.
QStringList staffTitles() { return {"Tickets", "Host-Auslastung", "Nutzer", "CRM öffnen"}; }

// isHidden is true only when the section itself was hidden, unlike isVisible, which also depends
// on its ancestors. So the drawer's menu can be checked while the drawer is closed.
bool staffShown(SideMenu *menu)
{
    return !menu->staffSection()->isHidden();
}

} // namespace

class TestMainScreen : public QObject {
    Q_OBJECT
private slots:
    // A default profile with a login name: opening the screen sends the three start loads once
    // each, profile first, and leaves no prompt on top.
    void loadsAccountDataWhenOpened()
    {
        Fixture f;
        f.signInWithProfile();
        openMain();
        QVERIFY(f.waitForStartLoads());
        QCOMPARE(f.backend().count("GET", "affiliate"), 1);
        QTRY_COMPARE(f.backend().count("GET", "products"), 1);
        // auth/check requests are left out so that only the three loads decide what comes first;
        // products and affiliate may come in either order, so only the first entry is compared.
        QStringList order;
        for (const auto &r : f.backend().requests())
            if (r.path != QLatin1String("auth/check"))
                order << r.path;
        QCOMPARE(order.first(), QStringLiteral("profile")); // profile first, then the two others
        QCOMPARE(f.tavrel()->firstname.value(), QStringLiteral("Mia"));
        QCOMPARE(shell::currentName(), QStringLiteral("mainScreen")); // a login name: no prompt
    }

    // A prompt is expected only when the name that ends up deciding is empty and the prompt wasn't
    // dismissed before.
    void loginNamePrompt_data()
    {
        QTest::addColumn<QString>("loginName");
        QTest::addColumn<bool>("dismissed");
        // A profile read before the main screen opens, and whether the main
        // screen's own read fails.
        QTest::addColumn<bool>("readBefore");
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<bool>("prompt");
        QTest::newRow("no name") << "" << false << false << false << true;
        QTest::newRow("no name, dismissed") << "" << true << false << false << false;
        QTest::newRow("has a name") << "mia" << false << false << false << false;
        // Nothing read yet: the empty name is no account's, so no prompt.
        QTest::newRow("read fails, none before") << "" << false << false << true << false;
        // The failed read decides with the name read before.
        QTest::newRow("read fails, none in the read before") << "" << false << true << true << true;
        QTest::newRow("read fails, a name in the read before") << "mia" << false << true << true << false;
    }
    void loginNamePrompt()
    {
        QFETCH(QString, loginName);
        QFETCH(bool, dismissed);
        QFETCH(bool, readBefore);
        QFETCH(bool, readFails);
        QFETCH(bool, prompt);
        Fixture f;
        // The row's name replaces the default login_username; an empty string gives an account
        // without a login name.
        f.signInWithProfile({{"login_username", loginName.toStdString()}});
        // The controller reads the profile through its own call, so a name is known before the
        // main screen opens.
        if (readBefore)
            QCOMPARE(testing::runTask(f.tavrel()->getProfileData()), std::optional<bool>(true));
        // Swapping the route for a 500 after the earlier read means only the main screen's own
        // read fails.
        if (readFails) {
            f.backend().off("GET", "profile");
            f.backend().on("GET", "profile", FakeReply::error("kaputt", 500));
        }
        // Set before the screen opens, so the dismissal is known when the profile reply decides
        // about the prompt.
        f.tavrel()->loginUsernamePromptDismissed = dismissed;
        MainScreen *main = openMain();
        QVERIFY(f.waitForStartLoads());
        QCOMPARE(f.backend().count("GET", "affiliate"), 1);
        Fixture::settle();
        // The prompt is pushed on top of the main screen: the current screen is the prompt exactly
        // when one is expected, and the main screen stays at the bottom of the stack either way.
        QCOMPARE(qobject_cast<LoginUsernamePromptScreen *>(shell::current()) != nullptr, prompt);
        QCOMPARE(ui::Navigator::instance().screens().first(), main);
    }

    // A failed profile read must not stop the other two loads, and it leaves the values the
    // controller held before it untouched.
    void failedProfileLoadStillLoadsTheRest()
    {
        Fixture f;
        f.core.signIn();
        f.tavrel()->loginUsername = QStringLiteral("mia"); // kept from before
        f.tavrel()->firstname = QStringLiteral("Alt");
        f.backend().on("GET", "profile", FakeReply::error("kaputt", 500));
        f.backend().on("GET", "products", FakeReply::success(nlohmann::ordered_json::array()));
        f.backend().on("GET", "affiliate", FakeReply::success({{"link", ""}, {"clicks", 0}, {"money", "0"}}));
        MainScreen *main = openMain();
        QVERIFY(f.waitForStartLoads());
        QCOMPARE(f.backend().count("GET", "affiliate"), 1);
        QCOMPARE(f.backend().count("GET", "products"), 1);
        QCOMPARE(shell::current(), main);
        // The label shows the kept first name and nothing after the space: no last name was set,
        // and the failed read put nothing new in.
        QCOMPARE(main->drawerMenu()->nameLabel()->text(), QStringLiteral("Alt "));
    }

    // Docked menu from 1100, the menu button below it, the title from 850.
    void widthClasses_data()
    {
        // ratio is the tiles' width to height. Two columns below 700 and four from 700; the ratio
        // differs within a column count, at 400 and at 1500 for example.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("docked");
        QTest::addColumn<bool>("menuButton");
        QTest::addColumn<bool>("title");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("ratio");
        QTest::newRow("340") << 340 << false << true << false << 2 << 1.0;
        QTest::newRow("400") << 400 << false << true << false << 2 << 1.3;
        QTest::newRow("700") << 700 << false << true << false << 4 << 1.0;
        QTest::newRow("849") << 849 << false << true << false << 4 << 1.0;
        QTest::newRow("850") << 850 << false << true << true << 4 << 1.0;
        QTest::newRow("1099") << 1099 << false << true << true << 4 << 1.0;
        QTest::newRow("1100") << 1100 << true << false << true << 4 << 1.1;
        QTest::newRow("1300") << 1300 << true << false << true << 4 << 1.1;
        QTest::newRow("1500") << 1500 << true << false << true << 4 << 1.4;
    }
    void widthClasses()
    {
        QFETCH(int, width);
        QFETCH(bool, docked);
        QFETCH(bool, menuButton);
        QFETCH(bool, title);
        QFETCH(int, columns);
        QFETCH(double, ratio);
        // Built at 1280, where the menu starts docked; each row then resizes to its own width, so
        // the test covers changing width classes on a screen already built.
        Fixture f(1280);
        f.signInWithProfile();
        MainScreen *main = openMain();
        // The profile's reply is in: a late one would put the short name back.
        QVERIFY(f.waitForStartLoads());
        f.resize(width);
        QCOMPARE(main->isMenuDocked(), docked);
        Header *header = main->dashboard()->header();
        QCOMPARE(!header->menuButton()->isHidden(), menuButton);
        if (menuButton)
            QCOMPARE(header->menuButton()->size(), QSize(44, 44));
        QCOMPARE(!header->title()->isHidden(), title);
        FileInfoCardGridView *grid = main->dashboard()->overview()->currentGrid();
        QCOMPARE(grid->crossAxisCount(), columns);
        QCOMPARE(grid->childAspectRatio(), ratio);
        QCOMPARE(grid->cards().size(), 4);
        const QSize tile = grid->cards().first()->size();
        // The real tile must be within 0.05 of the ratio. With a ratio of 1.1, a tile 220 wide
        // must be between about 191 and 209 high (220/1.15 to 220/1.05).
        QVERIFY2(qAbs(tile.width() / double(tile.height()) - ratio) < 0.05, qPrintable(QString::number(tile.width())));
        if (docked) {
            // A sixth of the width for the menu (flex 1 : 5), the dashboard
            // the rest; a long name is cut rather than widening the menu.
            SideMenu *menu = main->dockedMenu();
            // Integer division, as the 1:5 split gives. At 1300 the menu is 1300/6 = 216 wide, and
            // the dashboard takes the other 1084.
            QCOMPARE(menu->width(), width / 6);
            QCOMPARE(menu->width() + main->dashboard()->width(), main->width());
            // Each entry's label must end inside its own tile, so no title sticks out past the
            // menu's edge.
            for (DrawerListTile *tile : menu->entries()) {
                auto *label = tile->findChild<ui::ElidedLabel *>(QStringLiteral("drawerListTileLabel"));
                QVERIFY2(label->geometry().right() < tile->width(), qPrintable(tile->title()));
            }
            // Long enough not to fit a sixth of the width: the name label has to elide while the
            // menu keeps its width, checked again once the elision shows.
            f.tavrel()->firstname = QStringLiteral("Maximiliane-Konstanze");
            f.tavrel()->lastname = QStringLiteral("von Hohenzollern-Sigmaringen");
            Fixture::settle();
            QTRY_VERIFY_WITH_TIMEOUT(menu->nameLabel()->isElided(), testing::kWaitMs);
            QCOMPARE(menu->width(), width / 6);
        }
        if (width == 1300 || width == 400 || width == 1000)
            f.shoot(QStringLiteral("main_%1").arg(width));
    }

    // What the dashboard shows whole at every width: the cards' titles (on
    // two lines, broken between words) and each product's expiry date.
    void narrowDashboardKeepsTitlesAndDatesWhole_data()
    {
        QTest::addColumn<int>("width");
        for (int width : {340, 380, 700, 1000, 1400})
            QTest::newRow(qPrintable(QString::number(width))) << width;
    }
    void narrowDashboardKeepsTitlesAndDatesWhole()
    {
        QFETCH(int, width);
        // Three rows built to push the layout: a long domain name with a suspension, and a
        // suspended game server, each with its own expiry.
        Fixture f(1280);
        f.signInWithProfile();
        f.backend().off("GET", "products");
        f.backend().on("GET", "products",
                       FakeReply::success(nlohmann::ordered_json::array(
                           {{{"id", 12}, {"type", "kvm"}, {"status", "active"}, {"expire_at", "2027-03-07"}},
                            {{"id", 3}, {"type", "domain"}, {"name", "ein-sehr-langer-domainname.de"},
                             {"status", "active"}, {"suspension", "payment_due"}, {"expire_at", "2027-11-30"}},
                            {{"id", 8}, {"type", "gameserver"}, {"status", "suspended"}, {"expire_at", "2026-12-10"}}})));
        MainScreen *main = openMain();
        QVERIFY(f.waitForStartLoads());
        f.resize(width);
        Services *services = main->dashboard()->services();
        QTRY_COMPARE(services->model()->rowCount(), 3);
        Fixture::settle();
        ui::RowsView *view = services->rowsView();
        // Per row, the rect the view gives it must lie inside the view. A ProductTile built from
        // the same product then works out the layout for that rect.
        for (int row = 0; row < 3; ++row) {
            const QModelIndex index = services->model()->index(row, 0);
            const QRect rect = view->visualRect(index);
            QVERIFY(rect.left() >= 0 && rect.right() < view->width());
            ProductTile tile(f.tavrel()->products.value().at(row));
            // The date drawn must equal the model's full expiry string, which means it is never
            // elided at this width.
            QCOMPARE(tile.shownExpiry(rect), index.data(product_row::Expiry).toString());
            // Nothing painted over the date: the pill and the chevron sit beside it or above it.
            const ProductTile::Parts parts = tile.parts(rect);
            QVERIFY(!parts.pill.intersects(parts.expiry));
            QVERIFY(!parts.chevron.intersects(parts.expiry));
            QVERIFY(parts.expiry.right() < rect.right());
            QVERIFY(!tile.shownName(rect).isEmpty());
        }
        FileInfoCardGridView *grid = main->dashboard()->overview()->currentGrid();
        // For the card titles, the visible lines joined with single spaces must equal the text's
        // words joined the same way. Lines then break only between words, and no word is dropped
        // or cut.
        for (FileInfoCard *card : grid->cards()) {
            ui::ElidedLabel *title = card->titleLabel();
            QVERIFY2(!title->isElided(), qPrintable(title->text()));
            QCOMPARE(title->visibleLines().join(QLatin1Char(' ')),
                     title->text().split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' ')));
            QVERIFY(title->geometry().bottom() < card->valueLabel()->geometry().top());
            // At least heightForWidth tall, so the last line isn't clipped by a label laid out
            // shorter than its text needs.
            QVERIFY(title->height() >= title->heightForWidth(title->width()));
        }
        if (width == 380 || width == 1400)
            f.shoot(QStringLiteral("dashboard_rows_%1").arg(width));
    }

    void dockedMenuScrollsToItsLastEntry()
    {
        // 700 high: the list scrolls, down to "Ausloggen", within the window.
        Fixture f(1280, 700);
        // The admin role adds the staff section, so the menu holds its full set of entries.
        f.signInWithProfile({{"role", "admin"}});
        MainScreen *main = openMain();
        QVERIFY(f.waitForStartLoads());
        SideMenu *menu = main->dockedMenu();
        // The staff section appears only once the profile reply is handled, so the test waits for
        // the menu to reach its full length before measuring it.
        QTRY_VERIFY(staffShown(menu));
        Fixture::settle();
        QScrollArea *scroll = menu->scrollArea();
        // The menu ends inside the main screen. Any overflow has to be taken up by its scroll
        // area, not by growing past the window.
        QVERIFY(menu->geometry().bottom() < main->height());
        QWidget *signOut = menu->entry(QStringLiteral("Ausloggen"));
        scroll->ensureWidgetVisible(signOut);
        Fixture::settle();
        // The sign-out entry's rect in viewport coordinates must lie inside the viewport, and the
        // bar must have moved to get it there.
        const QRect inViewport(signOut->mapTo(scroll->viewport(), QPoint(0, 0)), signOut->size());
        QVERIFY(scroll->viewport()->rect().contains(inViewport));
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
        QCOMPARE(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    }

    // Tab through the dashboard: every stop shows its ring and none is a
    // scroll area; the product list takes the focus on a row the user sees
    // whole and stays where it was scrolled to.
    void tabThroughTheDashboard()
    {
        Fixture f(1280, 700);
        f.signInWithProfile();
        // Twelve products in a 700-high window, so the list has more rows than it can show and its
        // scroll bar has room to move.
        nlohmann::ordered_json products = nlohmann::ordered_json::array();
        for (int i = 1; i <= 12; ++i)
            products.push_back({{"id", i}, {"type", "kvm"}, {"status", "active"}, {"expire_at", "2027-01-31"}});
        f.backend().off("GET", "products");
        f.backend().on("GET", "products", FakeReply::success(products));
        MainScreen *main = openMain();
        QVERIFY(f.waitForStartLoads());
        Services *services = main->dashboard()->services();
        ui::RowsView *rows = services->rowsView();
        QTRY_COMPARE(rows->rowCount(), 12);
        Fixture::settle();
        // A row cut at the list's top edge.
        QScrollBar *bar = services->refreshArea()->verticalScrollBar();
        // Row 0 starts at 0, so row 1's top is one row's pitch. With a pitch of 48, the bar is set
        // to 120, which leaves row 2 cut in half at the top edge.
        const int pitch = rows->visualRect(rows->model()->index(1, 0)).top();
        QTRY_VERIFY(bar->maximum() > 2 * pitch);
        bar->setValue(2 * pitch + pitch / 2);
        Fixture::settle();
        // Read back after the layout settles, since the bar may clamp the value it was given.
        const int scrolled = bar->value();
        main->activateWindow();
        // Tab starts from the first docked entry's tap area, which is what takes focus in a menu
        // entry.
        QWidget *first = main->dockedMenu()->entry(QStringLiteral("Mein Profil"))->findChild<TapArea *>();
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(first->hasFocus());
        // Each stop found from the focused widget is recorded with its widget and whether it shows
        // a focus ring.
        const QList<testing::TabStop> stops = testing::walkTabStops(f.window.get());
        QStringList names;
        for (const testing::TabStop &stop : stops)
            names << testing::describe(stop.widget);
        const QString all = names.join(QStringLiteral(", "));
        // The list itself must be a stop, by the object name describe gives it.
        QVERIFY2(names.contains(QStringLiteral("ui::RowsView#servicesRows")), qPrintable(all));
        for (const testing::TabStop &stop : stops) {
            QVERIFY2(!qobject_cast<QScrollArea *>(stop.widget.data()), qPrintable(all));
            QVERIFY2(stop.showsRing, qPrintable(QStringLiteral("no ring on %1 (%2)").arg(testing::describe(stop.widget), all)));
        }
        // Tabbing into the list must not move its scroll position.
        QCOMPARE(bar->value(), scrolled);
        const QRect current = rows->visualRect(rows->currentIndex());
        QWidget *viewport = services->refreshArea()->viewport();
        QVERIFY(viewport->rect().contains(QRect(rows->mapTo(viewport, current.topLeft()), current.size())));
    }

    // From a window without focus, Tab goes the way the page reads: the
    // docked menu at the left first, then the header, the tiles, the list.
    void tabFollowsTheReadingOrder_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QStringList>("regions");
        QTest::newRow("1280x800, menu docked") << QSize(1280, 800) << QStringList({"menu", "header", "tiles", "list"});
        // At 420 the menu is a drawer outside the tab chain, so the order starts with the header.
        QTest::newRow("420x600, menu as drawer") << QSize(420, 600) << QStringList({"header", "tiles", "list"});
    }
    void tabFollowsTheReadingOrder()
    {
        QFETCH(QSize, window);
        QFETCH(QStringList, regions);
        Fixture f(window.width(), window.height());
        f.signInWithProfile();
        f.backend().off("GET", "products");
        f.backend().on("GET", "products", FakeReply::success(someProducts(3)));
        MainScreen *main = openMain();
        QVERIFY(f.waitForStartLoads());
        QTRY_COMPARE(main->dashboard()->services()->rowsView()->rowCount(), 3);
        Fixture::settle();
        main->activateWindow();
        // Focus is cleared so that the first Tab starts from a window where nothing has focus.
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        QTest::keyClick(f.window.get(), Qt::Key_Tab);
        QTRY_VERIFY(QApplication::focusWidget());
        QStringList seen;
        for (const testing::TabStop &stop : testing::walkTabStops(f.window.get())) {
            const QString region = regionOf(main, stop.widget);
            // Consecutive stops in the same region collapse into one entry: menu, menu, header
            // becomes menu, header. A region met again later would appear twice and fail the
            // comparison.
            if (seen.isEmpty() || seen.last() != region)
                seen << region;
        }
        QCOMPARE(seen, regions);
    }

    void narrowingHidesTheDockedMenuAndTheButtonOpensTheDrawer()
    {
        Fixture f(1280);
        f.signInWithProfile();
        MainScreen *main = openMain();
        // At 1280 the menu is docked from the start, without any resize.
        QVERIFY(main->isMenuDocked());
        // 1000 is below the 1100 docking width. The menu undocks, but a resize never opens the
        // drawer.
        f.resize(1000);
        QVERIFY(!main->isMenuDocked());
        QVERIFY(!main->isDrawerOpen());
        QTest::mouseClick(main->dashboard()->header()->menuButton(), Qt::LeftButton);
        QVERIFY(main->isDrawerOpen());
        QTRY_VERIFY(main->drawerMenu()->isVisible());
        // Slid in completely before the picture.
        QTRY_COMPARE_WITH_TIMEOUT(main->drawerMenu()->pos(), QPoint(0, 0), testing::kWaitMs);
        f.shoot(QStringLiteral("main_1000_drawer"));
        // Widening again: the docked menu takes over from the drawer.
        f.resize(1280);
        QVERIFY(main->isMenuDocked());
        QVERIFY(!main->isDrawerOpen());
    }

    // The drawer's menu waits for its first opening; it then shows what the
    // docked one shows, read before it was built.
    void theDrawerIsBuiltWhenItFirstOpens()
    {
        Fixture f(1000);
        f.signInWithProfile({{"role", "support"}, {"is_staff", true}});
        MainScreen *main = openMain();
        QVERIFY(f.waitForStartLoads());
        Fixture::settle();
        // At 1000 only the docked menu exists; the drawer has built no SideMenu of its own yet.
        QCOMPARE(main->findChildren<SideMenu *>().size(), 1);
        QTest::mouseClick(main->dashboard()->header()->menuButton(), Qt::LeftButton);
        QVERIFY(main->isDrawerOpen());
        QCOMPARE(main->findChildren<SideMenu *>().size(), 2);
        QTRY_VERIFY(main->drawerMenu()->isVisible());
        QVERIFY(!main->drawerMenu()->nameLabel()->text().trimmed().isEmpty());
        // The drawer's menu, built after the profile arrived, must show the same name as the
        // docked one, so it takes the values already read rather than waiting for a new load.
        QCOMPARE(main->drawerMenu()->nameLabel()->text(), main->dockedMenu()->nameLabel()->text());
        QVERIFY(staffShown(main->drawerMenu()));
    }

    void staffEntriesByRole_data()
    {
        // Roles are compared case by case: "Admin" shows no staff entries, while the is_staff flag
        // shows them even for a customer.
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("shown");
        QTest::newRow("customer") << "customer" << false << false;
        QTest::newRow("no role") << "" << false << false;
        QTest::newRow("admin") << "admin" << false << true;
        QTest::newRow("support") << "support" << false << true;
        QTest::newRow("Admin (case)") << "Admin" << false << false;
        QTest::newRow("staff flag") << "customer" << true << true;
    }
    void staffEntriesByRole()
    {
        QFETCH(QString, role);
        QFETCH(bool, flag);
        QFETCH(bool, shown);
        Fixture f;
        f.signInWithProfile({{"role", role.toStdString()}, {"is_staff", flag}});
        f.backend().hold(); // the profile's reply waits until the menu was seen
        MainScreen *main = openMain();
        // Checked while the profile's reply is held, so the section starts hidden and only the
        // reply can show it.
        QVERIFY(!staffShown(main->dockedMenu())); // before the profile has loaded
        f.backend().release();
        QVERIFY(f.waitForStartLoads());
        QCOMPARE(f.backend().count("GET", "affiliate"), 1);
        Fixture::settle();
        QCOMPARE(staffShown(main->dockedMenu()), shown);
        QCOMPARE(staffShown(main->drawerMenu()), shown);
        // The entries exist whatever the role; only the section's visibility changes.
        for (const QString &title : staffTitles())
            QVERIFY(main->dockedMenu()->entry(title));
        if (role == QLatin1String("support"))
            f.shoot(QStringLiteral("main_staff_menu"));
        // A sign-out reset hides it again.
        f.tavrel()->staffFlag = false;
        // No settle follows these assignments, so the menu must hide the section as soon as the
        // controller's values change.
        f.tavrel()->role = QString();
        QVERIFY(!staffShown(main->dockedMenu()));
    }

    void menuEntriesOpenTheirScreens_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("destination");
        // The path the opened entry loads again, or empty when opening it must send no request at
        // all.
        QTest::addColumn<QString>("reload");
        QTest::newRow("Mein Profil") << "Mein Profil" << int(Destination::profile) << "profile";
        QTest::newRow("Sicherheit") << "Sicherheit" << int(Destination::security) << "";
        QTest::newRow("Einstellungen") << "Einstellungen" << int(Destination::settings) << "";
        QTest::newRow("Meine Tickets") << "Meine Tickets" << int(Destination::tickets) << "";
        QTest::newRow("Shop") << "Shop" << int(Destination::order) << "";
        QTest::newRow("Aufladen") << "Aufladen" << int(Destination::charge) << "";
        QTest::newRow("Affiliate") << "Affiliate" << int(Destination::affiliate) << "affiliate";
        QTest::newRow("Rechnungen") << "Rechnungen" << int(Destination::transactions) << "";
        QTest::newRow("Tickets (staff)") << "Tickets" << int(Destination::adminTickets) << "";
        QTest::newRow("Host-Auslastung") << "Host-Auslastung" << int(Destination::adminHosts) << "";
        QTest::newRow("Nutzer") << "Nutzer" << int(Destination::adminUsers) << "";
    }
    void menuEntriesOpenTheirScreens()
    {
        QFETCH(QString, title);
        QFETCH(int, destination);
        QFETCH(QString, reload);
        Fixture f(1000);
        f.signInWithProfile({{"role", "admin"}});
        // Destinations open as labels named dest<N>, so shell::currentName can tell which screen a
        // tap opened.
        shell::labelledDestinations();
        MainScreen *main = openMain();
        QVERIFY(f.waitForStartLoads());
        QCOMPARE(f.backend().count("GET", "affiliate"), 1);
        Fixture::settle();
        // Cleared so that only the requests caused by the tap get counted.
        f.backend().clearRequests();
        main->openDrawer();
        tap(main->drawerMenu()->entry(title)->tapArea());
        QVERIFY(!main->isDrawerOpen()); // the drawer closes first
        QCOMPARE(shell::currentName(), shell::destinationName(Destination(destination)));
        if (!reload.isEmpty())
            QTRY_COMPARE(f.backend().count("GET", reload), 1);
        else
            QCOMPARE(f.backend().count() - f.backend().count("GET", "auth/check"), 0);
    }

    // A screen opened again costs nothing more once closed: its buttons carry
    // the icons of the last visit, whose sized pixmaps the toolkit's cache
    // holds, rather than new ones that add copies there on every visit.
    void visitingAScreenAgainReusesItsIcons_data()
    {
        QTest::addColumn<QString>("title");
        for (const char *title : {"Mein Profil", "Sicherheit", "Einstellungen", "Meine Tickets", "Shop", "Aufladen",
                                  "Affiliate", "Rechnungen"})
            QTest::newRow(title) << QString::fromUtf8(title);
    }
    // The icons of visible buttons are compared by cacheKey, which stays the same for copies of
    // one QIcon but differs for a newly built one.
    void visitingAScreenAgainReusesItsIcons()
    {
        QFETCH(QString, title);
        Fixture f(1280);
        f.signInWithProfile();
        MainScreen *main = openMain();
        QVERIFY(f.waitForStartLoads());
        QNetworkAccessManager *nam = f.tavrel()->client->inner();
        // QNetworkAccessManager parents the replies it creates to itself, so having no direct
        // child reply means no request is still in flight.
        const auto quiet = [nam] { return nam->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly).isEmpty(); };
        QTRY_VERIFY(quiet());
        // One visit: open the entry, wait until its loads are done, record the icons, go back.
        const auto visit = [&](QList<qint64> &painted) {
            tap(main->dockedMenu()->entry(title)->tapArea());
            QWidget *screen = shell::current();
            QVERIFY(screen != main);
            QTRY_VERIFY(quiet());
            Fixture::settle();
            for (QAbstractButton *button : screen->findChildren<QAbstractButton *>())
                if (button->isVisible() && !button->icon().isNull())
                    painted << button->icon().cacheKey();
            QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("backButton")), Qt::LeftButton);
            QCOMPARE(shell::current(), main);
            // Pending deleteLater calls run now, so whatever the closed screen left for deletion
            // is gone before the next visit.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            Fixture::settle();
        };
        QList<qint64> first, second;
        visit(first);
        visit(second);
        QVERIFY(!first.isEmpty());
        // The same keys in the same order: the second visit shows the icon objects of the first
        // rather than new ones.
        QCOMPARE(second, first);
    }

    void entriesWithoutTheirScreenOpenNothing()
    {
        Fixture f(1280);
        f.signInWithProfile({{"is_staff", true}});
        MainScreen *main = openMain();
        QVERIFY(f.waitForStartLoads());
        QCOMPARE(f.backend().count("GET", "affiliate"), 1);
        Fixture::settle();
        for (DrawerListTile *tile : main->dockedMenu()->entries()) {
            // Sign-out asks first; the entries below have their screens.
            static const QStringList withScreen{"Ausloggen", "Meine Tickets", "Tickets", "Host-Auslastung", "Nutzer"};
            if (withScreen.contains(tile->title()))
                continue;
            // A tap either opens a screen, which is left again with back, or must open nothing at
            // all, not even a dialog.
            tap(tile->tapArea());
            if (shell::current() != main) {
                // Its screen has landed: it opened on top; back to the menu.
                ui::Navigator::instance().back();
                QTRY_COMPARE(shell::current(), main);
                continue;
            }
            QVERIFY(ui::openDialogs().isEmpty());
        }
        // "CRM öffnen" hands the setting's address to the browser.
        QTRY_COMPARE(f.core.plugins.urlOpener->launched.size(), 1);
        QVERIFY(f.core.plugins.urlOpener->launched.first().startsWith(QStringLiteral("http")));
    }

    void profileCardOpensTheProfile()
    {
        Fixture f(1000);
        f.signInWithProfile();
        shell::labelledDestinations();
        MainScreen *main = openMain();
        QVERIFY(f.waitForStartLoads());
        QCOMPARE(f.backend().count("GET", "affiliate"), 1);
        ProfileCard *card = main->dashboard()->header()->profileCard();
        QTRY_COMPARE(card->nameLabel()->text(), QStringLiteral("Mia Berger"));
        main->openDrawer();
        tap(card);
        // The tap closes the open drawer before opening the profile.
        QVERIFY(!main->isDrawerOpen());
        QCOMPARE(shell::currentName(), shell::destinationName(Destination::profile));
        // Two profile reads: the start load and the one the profile screen's opening sends.
        QTRY_COMPARE(f.backend().count("GET", "profile"), 2);
    }

    void signOutAsksFirst()
    {
        Fixture f(1000);
        f.signInWithProfile();
        MainScreen *main = openMain();
        QVERIFY(f.waitForStartLoads());
        QCOMPARE(f.backend().count("GET", "affiliate"), 1);
        main->openDrawer();
        tap(main->drawerMenu()->entry(QStringLiteral("Ausloggen"))->tapArea());
        // The sign-out entry opens one alert and nothing else; the drawer stays open behind it.
        QCOMPARE(ui::openDialogs().size(), 1);
        QVERIFY(main->isDrawerOpen()); // stays open behind the alert
        QCOMPARE(alertButton("alertConfirm")->text(), QStringLiteral("Ja"));
        QCOMPARE(alertButton("alertCancel")->text(), QStringLiteral("Abbrechen"));
        f.shoot(QStringLiteral("main_signout_confirm"));
        QTest::mouseClick(alertButton("alertCancel"), Qt::LeftButton);
        QVERIFY(ui::openDialogs().isEmpty());
        QCOMPARE(shell::current(), main);
        // Cancelling sends no logout and keeps the token.
        QCOMPARE(f.backend().count("POST", "auth/logout"), 0);
        QVERIFY(!f.tavrel()->accessToken.value().isEmpty());
    }

    void signOutReplacesTheStackWithTheLogin()
    {
        Fixture f(1280);
        f.signInWithProfile();
        // Slow enough to see the running state before the reply.
        f.backend().on("POST", "auth/logout", FakeReply::success().withDelay(300));
        MainScreen *main = openMain();
        QVERIFY(f.waitForStartLoads());
        QCOMPARE(f.backend().count("GET", "affiliate"), 1);
        // A screen pushed and popped before signing out; afterwards the login still has to be the
        // only screen.
        ui::Navigator::instance().pushScreen(new QLabel("oben"));
        ui::Navigator::instance().back();
        tap(main->dockedMenu()->entry(QStringLiteral("Ausloggen"))->tapArea());
        auto *yes = qobject_cast<ui::BusyButton *>(alertButton("alertConfirm"));
        QVERIFY(yes);
        QCOMPARE(yes->text(), QStringLiteral("Ja"));
        QTest::mouseClick(yes, Qt::LeftButton);
        // Running: "Ja" spins, "Abbrechen" is off, nothing closes the alert
        // and a second press (or Enter) sends nothing more.
        QVERIFY(yes->isBusy());
        QVERIFY(!alertButton("alertCancel")->isEnabled());
        QWidget *layer = ui::openDialogs().last()->widget();
        // A click at (3, 3) lands on the layer beside the alert, and Escape goes to the alert
        // itself. While the logout runs, neither closes it.
        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::keyClick(layer->findChild<QWidget *>(QStringLiteral("alert")), Qt::Key_Escape);
        QCOMPARE(ui::openDialogs().size(), 1);
        QTest::mouseClick(yes, Qt::LeftButton);
        QTest::keyClick(layer->findChild<QWidget *>(QStringLiteral("alert")), Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<LoginScreen *>(shell::current()));
        QCOMPARE(ui::Navigator::instance().depth(), 1);
        QVERIFY(ui::openDialogs().isEmpty());
        QCOMPARE(f.backend().count("POST", "auth/logout"), 1);
        // The logout goes out with the session's token before the token is cleared.
        QCOMPARE(f.backend().last("POST", "auth/logout").header("Authorization"), QStringLiteral("Bearer test-token"));
        QCOMPARE(f.tavrel()->accessToken.value(), QString());
        QCOMPARE(f.tavrel()->firstname.value(), QString());
    }

    void signOutWithoutNetworkStillSignsOut()
    {
        Fixture f(1000);
        const QString deadUrl = testing::deadBaseUrl();
        // A controller whose backend can't be reached, with a stored session.
        auto offline = std::make_unique<Tavrel>(nullptr, deadUrl);
        ::tavrel = offline.get();
        // The offline controller stands in as the global until the last line, which points it back
        // at the fixture's controller before offline is destroyed.
        offline->accessToken = QStringLiteral("old-token");
        offline->firstname = QStringLiteral("Mia");
        offline->loginUsername = QStringLiteral("mia");
        // save writes the session to the fake credential and key-value plug-ins. The stored secret
        // is checked before sign-out, so that its removal afterwards means something.
        QVERIFY(testing::runTask(offline->save()));
        QTRY_VERIFY(f.core.credentials->secret.has_value());
        MainScreen *main = openMain();
        main->openDrawer();
        tap(main->drawerMenu()->entry(QStringLiteral("Ausloggen"))->tapArea());
        QTest::mouseClick(alertButton("alertConfirm"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginScreen *>(shell::current()), testing::kWaitMs);
        QCOMPARE(ui::Navigator::instance().depth(), 1);
        QCOMPARE(offline->accessToken.value(), QString());
        QCOMPARE(offline->firstname.value(), QString());
        // value_or(QString()) lets a removed secret and an empty one both pass as gone.
        QTRY_VERIFY(!f.core.credentials->secret.value_or(QString()).size());
        // The key-value store's tavrel entry may remain, but it must no longer hold the first
        // name.
        QTRY_VERIFY(!f.core.plugins.keyValueStore->values.value(QStringLiteral("tavrel")).contains(QStringLiteral("Mia")));
        ::tavrel = f.tavrel();
    }

    void tapBesideTakesTheFocusFromAField()
    {
        Fixture f(1280);
        f.signInWithProfile();
        MainScreen *main = openMain();
        auto *field = new QLineEdit(main->dashboard());
        field->move(400, 5);
        field->show();
        field->setFocus();
        QVERIFY(field->hasFocus());
        // A click near the dashboard's bottom, far from the field at (400, 5), must take the focus
        // away from it.
        QTest::mouseClick(main->dashboard(), Qt::LeftButton, {}, QPoint(700, main->dashboard()->height() - 4));
        QVERIFY(!field->hasFocus());
    }

    void pullToRefreshReloadsProfileAndProducts()
    {
        Fixture f(1280);
        f.signInWithProfile();
        MainScreen *main = openMain();
        QVERIFY(f.waitForStartLoads());
        QCOMPARE(f.backend().count("GET", "affiliate"), 1);
        f.backend().clearRequests();
        ui::RefreshScrollArea *area = main->dashboard()->services()->refreshArea();
        // The indicator is on as soon as the refresh is triggered, and it ends once the reloads
        // are done: one profile read and one products read.
        area->triggerRefresh();
        QVERIFY(area->isRefreshing());
        QTRY_VERIFY(!area->isRefreshing());
        QCOMPARE(f.backend().count("GET", "profile"), 1);
        QCOMPARE(f.backend().count("GET", "products"), 1);
        // Offline (the check fails): the indicator still ends, nothing is shown.
        f.backend().on("GET", "auth/check", FakeReply::html());
        area->triggerRefresh();
        QTRY_VERIFY(!area->isRefreshing());
        QVERIFY(ui::openDialogs().isEmpty());
    }

    void overviewTiles()
    {
        Fixture f(1300);
        f.signInWithProfile();
        MainScreen *main = openMain();
        QVERIFY(f.waitForStartLoads());
        QCOMPARE(f.backend().count("GET", "affiliate"), 1);
        Fixture::settle();
        FileInfoCardGridView *grid = main->dashboard()->overview()->currentGrid();
        QStringList titles, values;
        QList<bool> tappable;
        for (FileInfoCard *card : grid->cards()) {
            titles << card->info().title;
            values << card->valueLabel()->text();
            tappable << card->isInteractive();
        }
        QCOMPARE(titles, QStringList({"Guthaben", "Monatliche Kosten", "Tickets", "Support PIN"}));
        // The values come from the default profile: balance 12.50 and ticket count 3 from its
        // fields, and monthly costs of 0.00 because the product list is empty.
        QCOMPARE(values, QStringList({"12.50€", "0.00€", "3", "4711"}));
        QCOMPARE(tappable, QList<bool>({false, false, true, false}));
        // Only the tickets tile reacts: it opens the portal's tickets page.
        for (FileInfoCard *card : grid->cards())
            tap(card);
        QTRY_COMPARE(f.core.plugins.urlOpener->launched.size(), 1);
        QVERIFY(f.core.plugins.urlOpener->launched.first().endsWith(QStringLiteral("/tickets")));
    }

    // However small the window (its own minimum, or a screen at scale 2),
    // every tile's value can be seen whole, or scrolled to; with room the
    // page needs no scrolling and the product list takes the rest.
    // A page that scrolls shows the product list whole in it (one scroll,
    // no box scrolling inside the page); a page with room keeps the list's
    // own scrolling below the fixed header and tiles.
    void overviewValuesCanBeSeenInSmallWindows_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("products");
        // scrolls is the page's own scroll bar and listScrolls the product list's. Only the roomy
        // window with 40 products scrolls the list inside the page.
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<bool>("listScrolls");
        QTest::newRow("420x600, the window's minimum") << QSize(420, 600) << 0 << true << false;
        QTest::newRow("420x600 with products") << QSize(420, 600) << 6 << true << false;
        QTest::newRow("800x500, 1600x1000 at scale 2") << QSize(800, 500) << 0 << true << false;
        QTest::newRow("800x500 with many products") << QSize(800, 500) << 40 << true << false;
        QTest::newRow("700x900") << QSize(700, 900) << 0 << false << false;
        QTest::newRow("700x900 with products") << QSize(700, 900) << 4 << false << false;
        QTest::newRow("1280x800") << QSize(1280, 800) << 0 << false << false;
        QTest::newRow("1280x800 with many products") << QSize(1280, 800) << 40 << false << true;
    }
    void overviewValuesCanBeSeenInSmallWindows()
    {
        QFETCH(QSize, window);
        QFETCH(int, products);
        QFETCH(bool, scrolls);
        QFETCH(bool, listScrolls);
        Fixture f(window.width(), window.height());
        f.signInWithProfile();
        f.backend().off("GET", "products");
        f.backend().on("GET", "products", FakeReply::success(someProducts(products)));
        MainScreen *main = openMain();
        QVERIFY(f.waitForStartLoads());
        QTRY_COMPARE(main->dashboard()->services()->model()->rowCount(), products);
        Fixture::settle();
        DashboardScreen *dashboard = main->dashboard();
        QCOMPARE(main->size(), window);
        FileInfoCardGridView *grid = dashboard->overview()->currentGrid();
        QCOMPARE(grid->cards().size(), 4);
        for (FileInfoCard *card : grid->cards()) {
            ui::ElidedLabel *value = card->valueLabel();
            // A value counts as seen when it isn't elided, lies inside its card's contents and is
            // at least its hint's height.
            QVERIFY2(!value->isElided(), qPrintable(value->text()));
            // Whole inside its card, at the height of its line.
            QVERIFY2(card->contentsRect().contains(value->geometry()), qPrintable(card->info().title));
            QVERIFY(value->height() >= value->sizeHint().height());
            // Seen, once the page is scrolled there.
            if (auto *scroll = qobject_cast<QScrollArea *>(dashboard->findChild<QScrollArea *>(QStringLiteral("dashboardScroll"))))
                scroll->ensureWidgetVisible(value, 0, 0);
            Fixture::settle();
            // After the page scrolls to it, the visible region must cover the whole label, so no
            // part of it is clipped.
            QCOMPARE(value->visibleRegion().boundingRect(), value->rect());
        }
        auto *scroll = dashboard->findChild<QScrollArea *>(QStringLiteral("dashboardScroll"));
        QVERIFY(scroll);
        QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, scrolls);
        // The product list keeps room for its rows.
        QVERIFY(dashboard->services()->height() >= 200);
        QScrollBar *listBar = dashboard->services()->refreshArea()->verticalScrollBar();
        QCOMPARE(listBar->maximum() > 0, listScrolls);
        ui::RowsView *rows = dashboard->services()->rowsView();
        // When the list doesn't scroll itself, its rows view must fit whole inside its viewport,
        // and scrolling the page must bring the last row fully into view.
        if (products > 0 && !listScrolls) {
            // Every row is there whole; the page brings the last one into view.
            QWidget *viewport = dashboard->services()->refreshArea()->viewport();
            QVERIFY(viewport->rect().contains(QRect(rows->mapTo(viewport, QPoint(0, 0)), rows->size())));
            const QRect last = rows->visualRect(rows->model()->index(products - 1, 0));
            QVERIFY(!last.isEmpty());
            scroll->ensureVisible(0, rows->mapTo(scroll->widget(), last.center()).y(), 0, last.height());
            Fixture::settle();
            QCOMPARE(rows->visibleRegion().boundingRect().intersected(last), last);
        }
        if (scrolls && products > 0) {
            // The wheel over the list moves the page, down and back up to its top.
            QScrollBar *pageBar = scroll->verticalScrollBar();
            auto wheel = [&](int delta) {
                const QPoint at = rows->visibleRegion().boundingRect().center();
                QWheelEvent e(at, rows->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
                // As from the mouse: only such a wheel goes on to the parents.
                QSpontaneKeyEvent::setSpontaneous(&e);
                qApp->notify(rows, &e); // sendEvent would take the mark away again
                Fixture::settle();
            };
            // Starts from the middle of the page, so the wheel can move it both ways.
            pageBar->setValue(pageBar->maximum() / 2);
            const int middle = pageBar->value();
            // A negative delta is one notch down, so the page's value has to grow.
            wheel(-120);
            QVERIFY2(pageBar->value() > middle, qPrintable(QString::number(pageBar->value())));
            // Scrolls up notch by notch until the top. The loop also stops if a refresh starts,
            // which the next check then fails on.
            while (pageBar->value() > 0 && !dashboard->services()->refreshArea()->isRefreshing())
                wheel(120);
            QCOMPARE(pageBar->value(), 0);
            QVERIFY(!dashboard->services()->refreshArea()->isRefreshing());
            // Keys in the list bring the current row into the page's view.
            rows->setFocus(Qt::TabFocusReason);
            // End makes the last row current, and the page must scroll so that this row is fully
            // visible.
            QTest::keyClick(rows, Qt::Key_End);
            Fixture::settle();
            const QRect current = rows->visualRect(rows->currentIndex());
            QCOMPARE(rows->currentIndex().row(), products - 1);
            QCOMPARE(rows->visibleRegion().boundingRect().intersected(current), current);
        }
        if (window == QSize(420, 600))
            f.shoot(QStringLiteral("dashboard_420x600_%1").arg(products));
    }

    void theAvatarIsFetchedOnceForEveryViewOfIt()
    {
        Fixture f(1300);
        const QByteArray png = testing::pngOf(QSize(48, 48), Qt::blue);
        // The fake backend serves the avatar, and its origin gives the absolute URL the profile
        // points to.
        f.backend().on("GET", "/avatar.png", FakeReply::raw(png, "image/png"));
        f.signInWithProfile({{"avatar_url", (f.backend().origin() + QStringLiteral("/avatar.png")).toStdString()}});
        MainScreen *main = openMain();
        QVERIFY(f.waitForStartLoads());
        ProfileCardAvatar *card = main->dashboard()->header()->profileCard()->avatar();
        QTRY_COMPARE(card->state(), ProfileCardAvatar::State::Image);
        QTRY_VERIFY(main->dockedMenu()->avatar()->hasImage());
        // The drawer's, once it shows, from the same load.
        main->openDrawer();
        QTRY_VERIFY(main->drawerMenu()->avatar()->hasImage());
        Fixture::settle();
        // The profile card, the docked menu and the drawer all show the image, yet the backend
        // served it only once.
        QCOMPARE(f.backend().count("GET", "/avatar.png"), 1);
    }

    void profileCardWithoutAvatarShowsTheWarning()
    {
        Fixture f(1300);
        // With empty email and avatar URL there is nothing to load: the card ends in the Failed
        // state, and the menu shows no image.
        f.signInWithProfile({{"email", ""}, {"avatar_url", ""}});
        MainScreen *main = openMain();
        QVERIFY(f.waitForStartLoads());
        QCOMPARE(f.backend().count("GET", "affiliate"), 1);
        Fixture::settle();
        ProfileCardAvatar *avatar = main->dashboard()->header()->profileCard()->avatar();
        QCOMPARE(avatar->state(), ProfileCardAvatar::State::Failed);
        QVERIFY(!main->dockedMenu()->avatar()->hasImage());
    }
};

QTEST_MAIN(TestMainScreen)
#include "test_main_screen.moc"
