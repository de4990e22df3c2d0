// Tab through real screens as a keyboard user does: every stop shows its
// ring and none is a scroll area.
#include "support/tab_walk.h"
#include "support/wait_bound.h"
#include "shell_fixture.h"

#include "screens/dashboard/domain/domain_nameservers_screen.h"
#include "screens/dashboard/domain/product_domain_screen.h"
#include "screens/dashboard/order/components/order_form.h"
#include "screens/dashboard/order/server_order_screen.h"
#include "screens/dashboard/staff/admin_user_detail_screen.h"
#include "screens/main/login_screen.h"
#include "ui/input_field.h"

#include <QLabel>
#include <QScrollArea>
#include <QToolButton>

using json = nlohmann::ordered_json;
using shell::Fixture;
using testing::FakeReply;

namespace {

void onTopOfABase(QWidget *screen)
{
    auto *base = new QLabel(QStringLiteral("Dashboard"));
    ui::Navigator::instance().replaceAll(base);
    ui::Navigator::instance().pushScreen(screen);
    Fixture::settle();
}

void scriptOrderCatalogues(testing::FakeBackend &backend)
{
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
    backend.on("GET", "products/paperless/packages",
               FakeReply::success({{"packages", json::array({{{"id", 5}, {"name", "Start"}, {"storage_quota_gb", 10},
                                                              {"price", "9.50"}},
                                                             {{"id", 6}, {"name", "Pro"}, {"price", "19.00"}}})},
                                   {"custom_domain_surcharge", "2"}}));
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
    f.core.signIn();
    if (name.startsWith(QLatin1String("order "))) {
        scriptOrderCatalogues(f.backend());
        auto *base = new QLabel(QStringLiteral("Dashboard"));
        ui::Navigator::instance().replaceAll(base);
        if (!pushDestination(Destination::order))
            return nullptr;
        Fixture::settle();
        auto *screen = qobject_cast<ServerOrderScreen *>(shell::current());
        if (!screen)
            return nullptr;
        const int tab = name.mid(6).toInt();
        if (tab > 0)
            QTest::mouseClick(screen->tabs().at(tab), Qt::LeftButton);
        const bool loaded = QTest::qWaitFor(
            [screen, tab] {
                return screen->index() == tab && screen->form()
                    && screen->form()->state() == OrderForm::State::form;
            },
            testing::kWaitMs);
        return loaded ? screen : nullptr;
    }
    if (name == QLatin1String("nameservers") || name == QLatin1String("domain")) {
        f.backend().on("GET", "products/domain/3001",
                       FakeReply::success({{"id", 3001}, {"name", "example.de"}, {"expire_at", "2027-08-01"},
                                           {"status", "active"}, {"price", "12.00"}, {"type", "domain"}}));
        if (!testing::runTask(f.tavrel()->getProductData(QStringLiteral("3001"), QStringLiteral("domain"))).value_or(false))
            return nullptr;
        if (name == QLatin1String("domain")) {
            auto *screen = new ProductDomainScreen;
            onTopOfABase(screen);
            return screen;
        }
        // Two rows, so that their remove buttons take presses.
        f.backend().on("GET", "domains/3001/nameservers",
                       FakeReply::success(json::array({"ns1.example.de", "ns2.example.de"})));
        auto *screen = new DomainNameserversScreen;
        onTopOfABase(screen);
        const bool loaded = QTest::qWaitFor([screen] { return !screen->isLoading() && screen->inputs().size() == 2; },
                                            testing::kWaitMs);
        return loaded ? screen : nullptr;
    }
    if (name == QLatin1String("staff user")) {
        f.backend().on("GET", "admin/users/42",
                       FakeReply::success(
                           {{"firstname", "Mia"}, {"lastname", "Berger"}, {"email", "mia@example.org"},
                            {"role", "customer"}, {"balance", "7.5"}, {"created_at", "2024-03-05"},
                            {"active_products", json::array({{{"type", "domain"}, {"name", "mia.de"}, {"status", "active"}}})},
                            {"recent_tickets", json::array({{{"id", 7}, {"title", "Server down"}, {"status", "waiting"}},
                                                            {{"id", 8}, {"title", "Rechnung"}, {"status", "closed"}}})}}));
        auto *screen = new AdminUserDetailScreen(QStringLiteral("42"));
        onTopOfABase(screen);
        const bool loaded = QTest::qWaitFor([screen] { return screen->detail() && screen->detail()->isVisible(); },
                                            testing::kWaitMs);
        return loaded ? screen : nullptr;
    }
    if (name == QLatin1String("login")) {
        auto *screen = new LoginScreen;
        ui::Navigator::instance().replaceAll(screen);
        Fixture::settle();
        return screen;
    }
    return nullptr;
}

// The control's inside, clear of where its ring runs (the border and its
// rounded corners).
QImage insideOf(QWidget *w)
{
    return w->grab(w->rect().adjusted(9, 9, -9, -9)).toImage();
}

// The screen's first stop in the window's Tab chain.
QWidget *firstStop(QWidget *screen)
{
    for (QWidget *w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain())
        if (screen->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return nullptr;
}

} // namespace

class TestTabRings : public QObject {
    Q_OBJECT
private slots:
    void everyStopShowsItsRing_data()
    {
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
        Fixture::settle();
        f.window->activateWindow();
        QWidget *first = firstStop(opened);
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(first->hasFocus());
        const QList<testing::TabStop> stops = testing::walkTabStops(f.window.get(), 80);
        QStringList names, ringless;
        for (const testing::TabStop &stop : stops) {
            names << testing::describe(stop.widget);
            QVERIFY2(!qobject_cast<QScrollArea *>(stop.widget.data()), qPrintable(names.last()));
            if (!stop.showsRing)
                ringless << names.last();
        }
        const QString all = names.join(QStringLiteral(", "));
        QVERIFY2(stops.size() > 1, qPrintable(all));
        for (const QString &name : among)
            QVERIFY2(names.contains(name), qPrintable(name + QStringLiteral(" not among ") + all));
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
        // Their ring takes no room: what they show inside it stays put.
        for (const testing::TabStop &stop : stops) {
            if (!among.contains(testing::describe(stop.widget)))
                continue;
            stop.widget->clearFocus();
            Fixture::settle();
            const QImage plain = insideOf(stop.widget);
            stop.widget->setFocus(Qt::TabFocusReason);
            Fixture::settle();
            QVERIFY2(insideOf(stop.widget) == plain, qPrintable(testing::describe(stop.widget) + QStringLiteral(" moved")));
        }
    }
};

QTEST_MAIN(TestTabRings)
#include "test_tab_rings.moc"
