// Tab through real screens as a keyboard user does: every stop shows its
// ring, none is a scroll area, and the stops come in the order they are read.
#include "support/tab_walk.h"
#include "support/wait_bound.h"
#include "shell_fixture.h"

#include "screens/dashboard/domain/domain_nameservers_screen.h"
#include "screens/dashboard/domain/product_domain_screen.h"
#include "screens/dashboard/order/components/order_form.h"
#include "screens/dashboard/order/components/package_card.h"
#include "screens/dashboard/order/server_order_screen.h"
#include "screens/dashboard/staff/admin_user_detail_screen.h"
#include "screens/main/login_screen.h"
#include "ui/input_field.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using json = nlohmann::ordered_json;
using shell::Fixture;
using testing::FakeReply;

namespace {

// Makes the screen a page pushed over a bare label root, as when it is opened from the dashboard,
// rather than the app's first page. The settle lets the push and its layout finish before the
// caller looks at the screen.
void onTopOfABase(QWidget *screen)
{
    auto *base = new QLabel(QStringLiteral("Dashboard"));
    ui::Navigator::instance().replaceAll(base);
    ui::Navigator::instance().pushScreen(screen);
    Fixture::settle();
}

// openScreen calls this before it pushes the order screen, so the fake backend already has replies
// for the three package catalogues that the order tabs read.
void scriptOrderCatalogues(testing::FakeBackend &backend)
{
    // Root server catalogue: two packages, two host types and two images, one linux and one
    // windows, each with its own minimum disk size.
    backend.on("GET", "products/kvm/packages",
               FakeReply::success(
                   {{"packages", json::array({{{"id", 1}, {"name", "KVM S"}, {"cpu", 1}, {"memory_mb", 2048},
                                               {"disk_gb", 20}, {"price", "4.99"}},
                                              {{"id", 2}, {"name", "KVM L"}, {"cpu", 4}, {"memory_mb", 8192},
                                               {"disk_gb", 40}, {"price", "9.50"}}})},
                    {"host_types", json::array({{{"name", "fsn"}, {"displayname", "Falkenstein"}},
                                                {{"name", "nbg"}, {"displayname", "Nürnberg"}}})},
                    {"images", json::array({{{"slug", "deb"}, {"name", "Debian"}, {"min_disk_gb", 10}, {"os", "linux"}},
                                            {{"slug", "win"}, {"name", "Windows Server"}, {"min_disk_gb", 20},
                                             {"os", "windows"}}})}}));
    // Paperless catalogue: the second package has no storage quota, and a custom domain surcharge
    // comes beside the package list.
    backend.on("GET", "products/paperless/packages",
               FakeReply::success({{"packages", json::array({{{"id", 5}, {"name", "Start"}, {"storage_quota_gb", 10},
                                                              {"price", "9.50"}},
                                                             {{"id", 6}, {"name", "Pro"}, {"price", "19.00"}}})},
                                   {"custom_domain_surcharge", "2"}}));
    // The first game server package has two configurable variables, one with a list of options and
    // one free text, and the second package has none. rebuild taps the second package and then the
    // first again, so the first one's settings are built anew.
    backend.on("GET", "products/gameserver/packages",
               FakeReply::success(
                   {{"packages",
                     json::array({{{"id", 1},
                                   {"name", "Minecraft"},
                                   {"memory_mb", 4096},
                                   {"price", "7.50"},
                                   {"customer_configurable_variables",
                                    json::array({{{"key", "VERSION"}, {"description", "Version"}, {"value", "1.20"},
                                                  {"options", json::array({{{"value", "1.21"}}, {{"value", "1.20"}}})}},
                                                 {{"key", "MOTD"}, {"description", "Nachricht"}, {"value", "Hallo"}}})}},
                                  {{"id", 2}, {"name", "Valheim"}, {"price", 5}}})}}));
}

// The screen named, opened as the app opens it and loaded; nullptr when it
// did not come.
QWidget *openScreen(Fixture &f, const QString &name)
{
    // Every screen is opened with a signed-in core, the login screen included.
    f.core.signIn();
    // Names of the form "order N" choose the tab. mid(6) skips the six characters "order " and
    // toInt reads the rest, so "order 2" gives tab 2.
    if (name.startsWith(QLatin1String("order "))) {
        scriptOrderCatalogues(f.backend());
        auto *base = new QLabel(QStringLiteral("Dashboard"));
        ui::Navigator::instance().replaceAll(base);
        // The order screen is reached through the app's own navigation destination. When that push
        // is refused, the function returns nullptr.
        if (!pushDestination(Destination::order))
            return nullptr;
        Fixture::settle();
        // The pushed screen must be the current one and a ServerOrderScreen. Otherwise
        // qobject_cast gives nullptr, and so does openScreen.
        auto *screen = qobject_cast<ServerOrderScreen *>(shell::current());
        if (!screen)
            return nullptr;
        const int tab = name.mid(6).toInt();
        // Tab 0 is already selected when the screen opens, so only the other tabs are clicked.
        if (tab > 0)
            QTest::mouseClick(screen->tabs().at(tab), Qt::LeftButton);
        // The screen counts as loaded once it shows the tab asked for and that tab's form has
        // reached the form state, within the shared wait bound.
        const bool loaded = QTest::qWaitFor(
            [screen, tab] {
                return screen->index() == tab && screen->form()
                    && screen->form()->state() == OrderForm::State::form;
            },
            testing::kWaitMs);
        return loaded ? screen : nullptr;
    }
    // Both domain screens read the product that getProductData loads into the core. runTask drives
    // the task to its end, and value_or(false) treats a task that gave no value as a failure.
    if (name == QLatin1String("nameservers") || name == QLatin1String("domain")) {
        f.backend().on("GET", "products/domain/3001",
                       FakeReply::success({{"id", 3001}, {"name", "example.de"}, {"expire_at", "2027-08-01"},
                                           {"status", "active"}, {"price", "12.00"}, {"type", "domain"}}));
        if (!testing::runTask(f.tavrel()->getProductData(QStringLiteral("3001"), QStringLiteral("domain"))).value_or(false))
            return nullptr;
        if (name == QLatin1String("domain")) {
            // The product screen is returned as soon as onTopOfABase has settled, with no further
            // wait for data.
            auto *screen = new ProductDomainScreen;
            onTopOfABase(screen);
            return screen;
        }
        // Two rows, so that their remove buttons take presses.
        f.backend().on("GET", "domains/3001/nameservers",
                       FakeReply::success(json::array({"ns1.example.de", "ns2.example.de"})));
        auto *screen = new DomainNameserversScreen;
        onTopOfABase(screen);
        // The screen counts as loaded once loading has finished and there is one input for each
        // scripted nameserver.
        const bool loaded = QTest::qWaitFor([screen] { return !screen->isLoading() && screen->inputs().size() == 2; },
                                            testing::kWaitMs);
        return loaded ? screen : nullptr;
    }
    if (name == QLatin1String("staff user")) {
        // The reply holds one active product and two tickets, with ids 7 and 8.
        // everyStopShowsItsRing_data expects QFrame#adminUserTicket_7 among the stops.
        f.backend().on("GET", "admin/users/42",
                       FakeReply::success(
                           {{"firstname", "Mia"}, {"lastname", "Berger"}, {"email", "mia@example.org"},
                            {"role", "customer"}, {"balance", "7.5"}, {"created_at", "2024-03-05"},
                            {"active_products", json::array({{{"type", "domain"}, {"name", "mia.de"}, {"status", "active"}}})},
                            {"recent_tickets", json::array({{{"id", 7}, {"title", "Server down"}, {"status", "waiting"}},
                                                            {{"id", 8}, {"title", "Rechnung"}, {"status", "closed"}}})}}));
        auto *screen = new AdminUserDetailScreen(QStringLiteral("42"));
        onTopOfABase(screen);
        // The screen counts as loaded once its detail part exists and is shown.
        const bool loaded = QTest::qWaitFor([screen] { return screen->detail() && screen->detail()->isVisible(); },
                                            testing::kWaitMs);
        return loaded ? screen : nullptr;
    }
    if (name == QLatin1String("login")) {
        auto *screen = new LoginScreen;
        // Login is not pushed over a base. It replaces the whole stack and becomes the only page.
        ui::Navigator::instance().replaceAll(screen);
        Fixture::settle();
        return screen;
    }
    // Any other name gives nullptr, which the tests' QVERIFY(opened) turns into a failure.
    return nullptr;
}

// The control's inside, clear of where its ring runs (the border and its
// rounded corners).
QImage insideOf(QWidget *w)
{
    // Nine pixels come off every side. For example, a control of 120 by 40 gives an image of 102
    // by 22, taken from (9, 9).
    return w->grab(w->rect().adjusted(9, 9, -9, -9)).toImage();
}

// The screen's first stop in the window's Tab chain.
QWidget *firstStop(QWidget *screen)
{
    // The focus chain is circular, so the walk starts just after the screen and stops when it
    // comes back to it or the chain ends. Widgets outside the screen are passed over, as are
    // hidden ones, disabled ones and ones that refuse Tab focus.
    for (QWidget *w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain())
        if (screen->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return nullptr;
}

// Rebuilds what the screen made from its data, as the user can: another
// package and back (its settings come anew), a row added or removed, the list
// loaded again. False when the screen did not come back to its form.
bool rebuild(QWidget *screen, const QString &how)
{
    // No rebuild was asked for, so there is nothing to do and the call succeeds.
    if (how.isEmpty())
        return true;
    if (how == QLatin1String("other package and back")) {
        // At least two package cards are needed. The second is tapped and settled so its selection
        // takes hold, then the first is tapped again.
        const QList<PackageCard *> cards = screen->findChildren<PackageCard *>();
        if (cards.size() < 2)
            return false;
        cards.at(1)->tap();
        Fixture::settle();
        cards.at(0)->tap();
        // Done once the first package's gameSettings widget is visible again within the wait
        // bound.
        return QTest::qWaitFor(
            [screen] {
                auto *settings = screen->findChild<QWidget *>(QStringLiteral("gameSettings"));
                return settings && settings->isVisible();
            },
            testing::kWaitMs);
    }
    // The remaining ways apply only to the nameservers screen. On any other screen they fail.
    auto *nameservers = qobject_cast<DomainNameserversScreen *>(screen);
    if (!nameservers)
        return false;
    if (how == QLatin1String("row added") || how == QLatin1String("row added and the first removed")) {
        // The add button makes a third row. The wait confirms the count reached three before the
        // optional removal.
        QTest::mouseClick(nameservers->addButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([nameservers] { return nameservers->inputs().size() == 3; }, testing::kWaitMs))
            return false;
        if (how == QLatin1String("row added"))
            return true;
        // The remove button of the first row takes the count back to two.
        QTest::mouseClick(nameservers->removeButtons().at(0), Qt::LeftButton);
        return QTest::qWaitFor([nameservers] { return nameservers->inputs().size() == 2; }, testing::kWaitMs);
    }
    if (how == QLatin1String("loaded again")) {
        // _load is called directly. The first wait sees loading begin and the second sees it end
        // with two rows, so the finished state left from before cannot pass the check.
        nameservers->_load();
        return QTest::qWaitFor([nameservers] { return nameservers->isLoading(); }, testing::kWaitMs)
            && QTest::qWaitFor(
                [nameservers] { return !nameservers->isLoading() && nameservers->inputs().size() == 2; },
                testing::kWaitMs);
    }
    // An unknown way returns false, which fails the test.
    return false;
}

// From the screen's first stop, once round its window's Tab chain.
QList<testing::TabStop> walkFromFirstStop(Fixture &f, QWidget *screen)
{
    // Settles first so the screen's layout is done. The window is then activated, because
    // hasFocus, which the wait below checks, is only true in the active window.
    Fixture::settle();
    f.window->activateWindow();
    QWidget *first = firstStop(screen);
    if (!first)
        return {};
    // TabFocusReason gives the stop its focus the way a keyboard user's Tab would.
    first->setFocus(Qt::TabFocusReason);
    if (!QTest::qWaitFor([first] { return first->hasFocus(); }, testing::kWaitMs))
        return {};
    // Walks up to 80 stops. An empty list from any failure above is left for the callers' size
    // checks to catch.
    return testing::walkTabStops(f.window.get(), 80);
}

// Holds a stop's describe() name and its rectangle in global coordinates, so stops under different
// parents and scroll areas can be compared on one plane.
struct Placed {
    QString name;
    QRect rect; // on screen
};

Placed placed(const QWidget *w)
{
    // mapToGlobal places the top-left corner; the size is the widget's own.
    return {testing::describe(w), QRect(w->mapToGlobal(QPoint(0, 0)), w->size())};
}

// One press of Tab: where the stop left and the one reached stand with the
// latter in view (Tab scrolls only an area it moves within, so one entered
// from outside is scrolled here, as the user would).
struct Step {
    Placed from, to;
};

// From the stop that has the focus, Tab once round the window's chain.
QList<Step> stepsRound(QWidget *window, int max = 80)
{
    // Without animations, each place is where the change ends.
    const double scale = ui::clock::scale();
    // The scale is saved and restored at the end, so later code runs with the clock setting it had
    // before.
    ui::clock::setScale(0);
    QList<Step> steps;
    // The round starts from the stop that has the focus after walkFromFirstStop's walk.
    QWidget *first = QApplication::focusWidget();
    for (QWidget *w = first; w && steps.size() < max;) {
        // Tab goes to the current stop. The settle lets the focus change, and any scrolling it
        // causes, finish before the new focus widget is read.
        QTest::keyClick(w, Qt::Key_Tab);
        Fixture::settle();
        QWidget *next = QApplication::focusWidget();
        // When focus is gone, or has moved into another window such as a popup, the round ends
        // there.
        if (!next || next->window() != window)
            break;
        // Each scroll area above the reached stop whose content widget holds it is scrolled to
        // show it, starting with the innermost as the loop climbs the parents. A stop that sits in
        // an area's own parts, outside its content widget, is left alone.
        for (QWidget *p = next->parentWidget(); p; p = p->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(p); area && area->widget() && area->widget()->isAncestorOf(next))
                area->ensureWidgetVisible(next);
        Fixture::settle();
        // Both places are read after the scrolling and settling, so each rectangle is where the
        // user sees that stop at this moment.
        steps.append({placed(w), placed(next)});
        w = next;
        // Coming back to the first stop ends the round with that step counted. A chain of N stops
        // therefore gives N steps, which stopsComeInReadingOrder compares with the walk's count.
        if (w == first)
            break;
    }
    ui::clock::setScale(scale);
    return steps;
}

// The steps that go against reading order: up, or left within a line
// (stops whose heights overlap share it). Once round, a chain in reading
// order has just one, the wrap-around from the last stop to the first.
QStringList stepsBack(const QList<Step> &steps)
{
    // Labels a stop by its name and its top-left corner, for the failure message.
    const auto at = [](const Placed &p) {
        return QStringLiteral("%1 (%2, %3)").arg(p.name).arg(p.rect.left()).arg(p.rect.top());
    };
    QStringList back;
    for (const Step &step : steps) {
        const QRect a = step.from.rect, b = step.to.rect;
        // Two rectangles share a line when their vertical spans overlap. Tops 10 and 30 with
        // bottoms 40 and 60 overlap; tops 10 and 50 with bottoms 40 and 80 do not.
        const bool sameLine = a.top() <= b.bottom() && b.top() <= a.bottom();
        // On a shared line, only a move to a larger left edge counts as onward; otherwise only a
        // move to a larger top does. A step from (300, 10) to (20, 30) on one line is back, and so
        // is a step that does not move at all.
        const bool onward = sameLine ? b.left() > a.left() : b.top() > a.top();
        if (!onward)
            back << at(step.from) + QStringLiteral(" then ") + at(step.to);
    }
    return back;
}

} // namespace

// Each test opens a fresh 1000 by 760 fixture, opens one named screen in it and walks that
// screen's Tab chain from its first stop.
class TestTabRings : public QObject {
    Q_OBJECT
private slots:
    void everyStopShowsItsRing_data()
    {
        // The screen's name, in the form that openScreen understands.
        QTest::addColumn<QString>("screen");
        // Controls the screen must offer among its stops, whose insides
        // must not move as the focus comes.
        QTest::addColumn<QStringList>("among");
        QTest::newRow("order, root server form") << "order 0" << QStringList{"QToolButton#orderTab0"};
        QTest::newRow("order, paperless form") << "order 1" << QStringList{"QToolButton#orderTab1"};
        QTest::newRow("order, game server form") << "order 2" << QStringList{"QToolButton#orderTab2"};
        QTest::newRow("domain nameservers") << "nameservers" << QStringList{"QToolButton#nameserverRemove"};
        QTest::newRow("staff user detail") << "staff user" << QStringList{"QFrame#adminUserTicket_7"};
        QTest::newRow("login") << "login" << QStringList{};
        QTest::newRow("domain product") << "domain" << QStringList{};
    }
    void everyStopShowsItsRing()
    {
        QFETCH(QString, screen);
        QFETCH(QStringList, among);
        Fixture f(1000, 760);
        QWidget *opened = openScreen(f, screen);
        QVERIFY(opened);
        const QList<testing::TabStop> stops = walkFromFirstStop(f, opened);
        QStringList names, ringless;
        for (const testing::TabStop &stop : stops) {
            names << testing::describe(stop.widget);
            // A scroll area must never be a stop itself.
            QVERIFY2(!qobject_cast<QScrollArea *>(stop.widget.data()), qPrintable(names.last()));
            if (!stop.showsRing)
                ringless << names.last();
        }
        const QString all = names.join(QStringLiteral(", "));
        // More than one stop shows the walk moved at all. The message lists every stop reached.
        QVERIFY2(stops.size() > 1, qPrintable(all));
        for (const QString &name : among)
            QVERIFY2(names.contains(name), qPrintable(name + QStringLiteral(" not among ") + all));
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
        // Their ring takes no room: what they show inside it stays put.
        for (const testing::TabStop &stop : stops) {
            if (!among.contains(testing::describe(stop.widget)))
                continue;
            // Each listed stop is grabbed without focus, then given Tab focus and grabbed again.
            // Both grabs must match pixel for pixel.
            stop.widget->clearFocus();
            Fixture::settle();
            const QImage plain = insideOf(stop.widget);
            stop.widget->setFocus(Qt::TabFocusReason);
            Fixture::settle();
            QVERIFY2(insideOf(stop.widget) == plain, qPrintable(testing::describe(stop.widget) + QStringLiteral(" moved")));
        }
    }

    // Tab goes as the eye reads: top to bottom, and left to right within a
    // line, also once the screen has made its fields anew.
    void stopsComeInReadingOrder_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("rebuilt");
        QTest::newRow("order, root server form") << "order 0" << "";
        QTest::newRow("order, paperless form") << "order 1" << "";
        QTest::newRow("order, game server form") << "order 2" << "";
        QTest::newRow("order, game server form, settings made anew") << "order 2" << "other package and back";
        QTest::newRow("domain nameservers") << "nameservers" << "";
        QTest::newRow("domain nameservers, row added") << "nameservers" << "row added";
        QTest::newRow("domain nameservers, row removed") << "nameservers" << "row added and the first removed";
        QTest::newRow("domain nameservers, loaded again") << "nameservers" << "loaded again";
        QTest::newRow("staff user detail") << "staff user" << "";
        QTest::newRow("login") << "login" << "";
        QTest::newRow("domain product") << "domain" << "";
    }
    void stopsComeInReadingOrder()
    {
        QFETCH(QString, screen);
        QFETCH(QString, rebuilt);
        Fixture f(1000, 760);
        QWidget *opened = openScreen(f, screen);
        QVERIFY(opened);
        // The rebuild runs before the walk, so the chain checked is the one after the screen has
        // built its fields anew.
        QVERIFY(rebuild(opened, rebuilt));
        const QList<testing::TabStop> stops = walkFromFirstStop(f, opened);
        // The walk here puts the focus on the first stop and gives the number of stops.
        QVERIFY(stops.size() > 1);
        const QList<Step> steps = stepsRound(f.window.get());
        QStringList names;
        for (const Step &step : steps)
            names << step.to.name;
        const QString round = names.join(QStringLiteral(", "));
        // There must be one step per stop; fewer means the round ended early.
        QCOMPARE(steps.size(), stops.size());
        const QStringList back = stepsBack(steps);
        // Exactly one step may go back, namely the wrap from the last stop to the first.
        QVERIFY2(back.size() == 1,
                 qPrintable(QStringLiteral("steps back: ") + back.join(QStringLiteral("; ")) + QStringLiteral(" in ")
                            + round));
    }
};

// QTEST_MAIN builds the application and runs each private slot in order, with each _data slot
// feeding rows to the test of the same name.
QTEST_MAIN(TestTabRings)
#include "test_tab_rings.moc"
