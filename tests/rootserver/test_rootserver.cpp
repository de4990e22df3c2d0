/*
 * Tests the root server screens against a fake backend: the product screen with its action tiles
 * and credentials card, the line chart, backups, SSH keys, firewall rules, live metrics and
 * scheduled tasks. Each test builds its own shell::Fixture, registers canned replies per HTTP
 * method and route, pushes one screen onto the navigator and drives it with QTest clicks and keys.
 * It then checks the requests the backend recorded and the widgets shown, with QTRY_ macros
 * polling until the asynchronous replies have landed. The helpers in the anonymous namespace set
 * up the signed-in product, push screens, find tiles, sheets and dialogs, and tap parts of painted
 * list rows. cleanup closes dialogs and resets the navigator after every test, and initTestCase
 * pins the time zone so that formatted times are the same on every machine.
 */
#include "support/list_message.h"
#include "support/wait_bound.h"
#include "shell_fixture.h"

#include "demo_account.h"
#include "demo_routes.h"

#include "screens/dashboard/rootserver/components/card_rows.h"
#include "screens/dashboard/rootserver/kvm_backups_screen.h"
#include "screens/dashboard/rootserver/kvm_firewall_screen.h"
#include "screens/dashboard/rootserver/kvm_metrics_screen.h"
#include "screens/dashboard/rootserver/kvm_schedules_screen.h"
#include "screens/dashboard/rootserver/kvm_ssh_keys_screen.h"
#include "screens/dashboard/rootserver/product_kvm_screen.h"
#include "screens/dashboard/rootserver/rootserver_screens.h"
#include "ui/controls.h"
#include "ui/elided_label.h"
#include "ui/input_field.h"
#include "ui/list_view.h"
#include "ui/spinner.h"
#include "widget/action_grid.h"
#include "widget/app_dropdown.h"
#include "widget/credentials_card.h"
#include "widget/line_chart.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedLayout>
#include <QToolButton>

#include <cstdlib>
#include <ctime>

using nlohmann::ordered_json;
using shell::Fixture;
using testing::FakeReply;

namespace {

// Prefix of every per-server route the screens call, such as kBase + "power". The product reload
// goes to "products/kvm/1001" without the slash, so it is registered and counted as a separate
// route.
const QString kBase = QStringLiteral("products/kvm/1001/");

// The controller's current product: the root server 1001.
void openServer(Fixture &f, const QString &manageUrl = QStringLiteral("https://panel.example/kvm/1001"))
{
    f.signInWithProfile();
    // The product fields are written straight into the controller, so the screens find their
    // product without any request. This is why the tests that count GETs on the product route
    // start from zero.
    Tavrel *t = f.tavrel();
    t->productId = QStringLiteral("1001");
    t->productType = ProductType::kvm;
    t->productName = QStringLiteral("Frankfurt KVM M");
    t->status = ProductStatus::active;
    t->statusRaw = QStringLiteral("active");
    t->ip = QStringLiteral("203.0.113.10");
    // A non-empty manage link adds a thirteenth tile to the grid. Passing an empty string leaves
    // twelve tiles, with the console tile last.
    t->manageUrl = manageUrl;
}

template<typename T>
T *push(T *screen)
{
    // Settling after the push lets queued events and any transition run before the test inspects
    // the screen. The same pointer is returned, so callers can keep the concrete type or cast it.
    ui::Navigator::instance().pushScreen(screen);
    Fixture::settle();
    return screen;
}

ActionTile *tile(ProductKvmScreen *s, const QString &label)
{
    // Returns null when the screen has no grid yet or when no tile's visible label matches
    // exactly; tap() then fails its QVERIFY on the null pointer.
    if (!s->actionGrid())
        return nullptr;
    for (ActionTile *t : s->actionGrid()->tiles())
        if (t->label()->text() == label)
            return t;
    return nullptr;
}

void tap(QWidget *w)
{
    // The click goes to the centre of the widget's own rect, so it lands on the widget itself and
    // not on a neighbour.
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

QString alertTitles()
{
    QStringList titles;
    // The texts of all labels in all open dialogs are joined with '|'. A contains() check
    // therefore matches a message in any dialog, whether it sits in the title or in the body.
    for (const ui::Dialog &d : ui::openDialogs())
        for (QLabel *l : d->widget()->findChildren<QLabel *>())
            titles << l->text();
    return titles.join(QLatin1Char('|'));
}

ui::Dialog sheet()
{
    // Returns the first open dialog that holds a child named "bottomSheet", or null when none is
    // open, so QTRY_VERIFY(sheet()) can poll until a form appears.
    for (const ui::Dialog &d : ui::openDialogs())
        if (d->widget()->findChild<QWidget *>(QStringLiteral("bottomSheet")))
            return d;
    return nullptr;
}

template<typename T>
T *inSheet(const char *name)
{
    const ui::Dialog d = sheet();
    // Yields null both when no sheet is open and when the sheet has no child of that name and
    // type, which lets callers poll for a form field without crashing.
    return d ? d->widget()->findChild<T *>(QLatin1String(name)) : nullptr;
}

// A tap on a part of a painted row (a button by index, or the switch).
void tapRowPart(ui::ListView *list, int row, int part)
{
    // List rows are painted rather than built from child widgets, so the click is aimed at the
    // rectangle card_row::partRect computes for that row and part.
    ui::RowsView *rows = list->rowsView();
    // An empty rect means the row or the part is not on screen; the QVERIFY stops the helper
    // before a click lands at a meaningless point.
    const QRect r = card_row::partRect(list, row, part);
    QVERIFY(!r.isEmpty());
    QTest::mouseClick(rows, Qt::LeftButton, {}, r.center());
}

void closeAlerts()
{
    // Settling after the close lets the dialogs go away before the test taps the screen
    // underneath.
    ui::closeOpenDialogs();
    Fixture::settle();
}

ordered_json status(double cpu, double memory = 40)
{
    // A status reply in which only the CPU and memory percentages vary. The fixed values drive the
    // label checks in the metrics test: an uptime of 90061 s is 1 day plus 3661 s, shown as "1
    // Tage, 1 Std."; netin 5120.44 is shown as "5120.4 MB"; traffic 123.45 of 2000 is shown as
    // "123.5 / 2000 GB".
    return {{"cpu", {{"usage_percent", cpu}, {"cores", 2}}},
            {"memory", {{"usage_percent", memory}, {"used_mb", 1638}, {"max_mb", 4096}}},
            {"disk", {{"usage_percent", 37.4}, {"used_mb", 30638}, {"max_mb", 81920}}},
            {"uptime", 90061},
            {"network", {{"netin_mb", 5120.44}, {"netout_mb", 1830.75}}},
            {"traffic", {{"used_gb", 123.45}, {"max_gb", 2000}}}};
}

} // namespace

class TestRootServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Setting TZ alone does not change the C library's zone in a running process; tzset()
        // rereads it. This keeps backup and last-run times formatted in UTC regardless of the
        // machine.
        qputenv("TZ", "UTC");
        tzset();
    }
    void cleanup()
    {
        // Screens and dialogs from one test would otherwise stay on the navigator's stack and
        // answer taps in the next test.
        ui::closeOpenDialogs();
        ui::Navigator::instance().resetForTests();
    }

    // ---- the demo account ----------------------------------------------------

    void demoServerMovesAndHasTools()
    {
        Fixture f;
        // The demo backend answers every route itself, so this test registers no replies of its
        // own and only checks that each tool screen fills from it.
        demo::install(f.backend());
        f.core.signIn(QString::fromStdString(demo::kToken));
        // The product is loaded through the real request path here rather than set with
        // openServer; value_or(false) makes a task that yields no result fail the check.
        QVERIFY(testing::runTask(f.tavrel()->getProductData(QStringLiteral("1001"), QStringLiteral("kvm"))).value_or(false));
        auto *s = qobject_cast<ProductKvmScreen *>(push(rootserver_screens::createKvmProductScreen()));
        QCOMPARE(shell::child<QLabel>(s, "kvmIpText")->text(), QStringLiteral("203.0.113.10"));
        // The demo product has a manage link, so the grid holds the full thirteen tiles.
        QCOMPARE(s->actionGrid()->tiles().size(), 13);
        f.shoot(QStringLiteral("rootserver-product"));
        tap(tile(s, QStringLiteral("Firewall verwalten")));
        QTRY_COMPARE(shell::currentName(), QStringLiteral("kvmFirewallScreen"));
        auto *firewall = qobject_cast<KvmFirewallScreen *>(shell::current());
        QTRY_COMPARE(firewall->model()->rowCount(), 4);
        f.shoot(QStringLiteral("rootserver-firewall"));
        // Part 0 of a firewall row is its edit pencil, so the tap opens the rule form in a bottom
        // sheet.
        tapRowPart(firewall->list(), 1, 0);
        QTRY_VERIFY(sheet());
        f.shoot(QStringLiteral("rootserver-firewall-form"));
        sheet()->close();
        Fixture::settle();
        // Going back returns to the product screen held in s, so its tiles can be tapped again for
        // the next tool.
        ui::Navigator::instance().back();
        tap(tile(s, QStringLiteral("Geplante Aufgaben")));
        QTRY_COMPARE(shell::currentName(), QStringLiteral("kvmSchedulesScreen"));
        auto *schedules = qobject_cast<KvmSchedulesScreen *>(shell::current());
        QTRY_COMPARE(schedules->model()->rowCount(), 3);
        f.shoot(QStringLiteral("rootserver-schedules"));
        tap(schedules->addButton());
        QTRY_VERIFY(sheet());
        f.shoot(QStringLiteral("rootserver-schedule-form"));
        sheet()->close();
        Fixture::settle();
        ui::Navigator::instance().back();
        tap(tile(s, QStringLiteral("Live-Metriken")));
        QTRY_COMPARE(shell::currentName(), QStringLiteral("kvmMetricsScreen"));
        auto *metrics = qobject_cast<KvmMetricsScreen *>(shell::current());
        // At least three samples are needed before comparing the first three. The check passes as
        // long as any two neighbouring values differ, which shows that the demo status changes
        // between polls.
        QTRY_VERIFY(metrics->cpuHistory().size() >= 3);
        const QList<double> cpu = metrics->cpuHistory();
        QVERIFY(cpu.at(0) != cpu.at(1) || cpu.at(1) != cpu.at(2)); // the chart moves
        // Waiting for eight samples gives the screenshot a visible line rather than a few points.
        QTRY_VERIFY(metrics->cpuHistory().size() >= 8);
        f.shoot(QStringLiteral("rootserver-metrics"));
        ui::Navigator::instance().back();
        tap(tile(s, QStringLiteral("Backups anzeigen")));
        QTRY_COMPARE(shell::currentName(), QStringLiteral("kvmBackupsScreen"));
        QTRY_COMPARE(qobject_cast<KvmBackupsScreen *>(shell::current())->model()->rowCount(), 3);
        f.shoot(QStringLiteral("rootserver-backups"));
    }

    // ---- chart -------------------------------------------------------------

    void chartMapsValuesOntoFixedRange()
    {
        LineChart chart;
        chart.resize(202, 82); // a plot of 200 by 80 inside the 1-pixel line inset
        // Values map onto a fixed 0 to 100 range: y = 1 + 80 * (1 - v / 100), and with five values
        // x = 1 + i * 200 / 4. For example v = 25 at i = 3 gives (151, 61), and v = 120 gives y =
        // -15, above the plot.
        chart.setValues({0, 50, 100, 25, 120});
        const QList<QPointF> p = chart.points();
        QCOMPARE(p.size(), 5);
        const QRectF plot = chart.plotRect();
        QCOMPARE(plot, QRectF(1, 1, 200, 80));
        // x spans the plot from the oldest to the newest value.
        QCOMPARE(p.at(0), QPointF(1, 81));
        QCOMPARE(p.at(1), QPointF(51, 41));
        QCOMPARE(p.at(2), QPointF(101, 1));
        QCOMPARE(p.at(3), QPointF(151, 61));
        QCOMPARE(p.at(4).x(), 201.0);
        QVERIFY(p.at(4).y() < 1); // above the range: drawn clipped, not rescaled
    }

    void chartKeepsAFixedHistory()
    {
        LineChart chart;
        // With a capacity of 30, appending 1 to 31 pushes out only the first value, so the history
        // runs from 2 to 31.
        chart.setCapacity(30);
        for (int i = 1; i <= 31; ++i)
            chart.append(i);
        QCOMPARE(chart.values().size(), 30);
        QCOMPARE(chart.values().first(), 2.0);
        QCOMPARE(chart.values().last(), 31.0);
    }

    void chartPaintsLineAndSoftFill()
    {
        LineChart chart;
        chart.resize(200, 80);
        chart.setColor(QColor(0x34, 0xC4, 0x7A));
        // Without an explicit inset size the plot is (1, 1, 198, 78), so a flat 50 lies at y = 1 +
        // 78 * 0.5 = 40. The probes sit at y 10 (above the line), 40 (on it) and 70 (in the fill
        // below it).
        chart.setValues({50, 50, 50});
        QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Rendering into a transparent image means any alpha seen there comes from the chart
        // itself. The fill check allows 25 to 55, around 15 % of 255, which is about 38.
        chart.render(&image, {}, {}, QWidget::DrawChildren);
        // Above the line nothing, on the line the colour, below it the colour at 15 %.
        QCOMPARE(qAlpha(image.pixel(100, 10)), 0);
        const QColor line = image.pixelColor(100, 40);
        QVERIFY2(line.alpha() > 200 && line.green() > 150, qPrintable(line.name(QColor::HexArgb)));
        const QColor fill = image.pixelColor(100, 70);
        QVERIFY2(fill.alpha() > 25 && fill.alpha() < 55, qPrintable(fill.name(QColor::HexArgb)));
    }

    // ---- product screen ----------------------------------------------------

    void productScreenShowsIpCredentialsAndTiles()
    {
        Fixture f;
        // An empty manage link drops that tile, which the count of twelve below relies on.
        openServer(f, QString());
        f.tavrel()->kvmRootPassword = QStringLiteral("s3cret-Root");
        auto *s = qobject_cast<ProductKvmScreen *>(push(rootserver_screens::createKvmProductScreen()));
        QVERIFY(s);
        QCOMPARE(shell::child<QLabel>(s, "kvmIpText")->text(), QStringLiteral("203.0.113.10"));
        // Without a manage link the grid ends with the console.
        QCOMPARE(s->actionGrid()->tiles().size(), 12);
        QCOMPARE(s->actionGrid()->tiles().last()->label()->text(), QStringLiteral("Konsole öffnen"));
        // The password starts masked even though the controller already holds it.
        QCOMPARE(s->passwordText(), CredentialsCard::kMask);
        // Copying puts the real password on the clipboard while the card stays masked; revealing
        // is a separate step.
        tap(shell::child<QToolButton>(s, "copyPassword"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("s3cret-Root"));
        tap(shell::child<QToolButton>(s, "revealPassword"));
        QTRY_COMPARE(s->passwordText(), QStringLiteral("s3cret-Root"));
    }

    void suspendedServerGreysTheGrid()
    {
        Fixture f;
        openServer(f);
        // Any non-empty suspension reason counts as suspended here, even while the status is
        // active.
        f.tavrel()->suspensionReason = QStringLiteral("not_renewed");
        auto *s = push(new ProductKvmScreen);
        // The grid is disabled as a whole but keeps all thirteen tiles, so the layout does not
        // change; the credentials card shows a notice in place of the password.
        QVERIFY(s->actionGrid()->isDisabled());
        QCOMPARE(shell::child<QLabel>(s, "credentialsUnavailable")->text(),
                 QStringLiteral("Während der Sperre nicht verfügbar."));
        QCOMPARE(s->actionGrid()->tiles().size(), 13);
    }

    void powerActionReloadsAfterTheWait()
    {
        Fixture f;
        openServer(f);
        f.backend().on("POST", kBase + "power", FakeReply::success());
        // The reload answers with status "suspended", so the final check shows that the product
        // data after the power action comes from this reload and not from the POST reply.
        f.backend().on("GET", "products/kvm/1001",
                       FakeReply::success({{"id", 1001}, {"name", "Frankfurt KVM M"}, {"expire_at", "2027-03-31"},
                                           {"status", "suspended"}, {"price", "14.99"}, {"type", "kvm"}}));
        auto *s = push(new ProductKvmScreen);
        tap(tile(s, QStringLiteral("Stoppen")));
        // The screen goes busy while the power request and the wait after it are running, and goes
        // idle only after the reload.
        QTRY_VERIFY(s->isBusy());
        QTRY_COMPARE(f.backend().last("POST", kBase + "power").formValue("action"), QStringLiteral("stop"));
        QTRY_COMPARE(f.backend().count("GET", "products/kvm/1001"), 1);
        QTRY_VERIFY(!s->isBusy());
        // status is read through value(), and it changes only when the reload reply has been
        // applied.
        QTRY_COMPARE(f.tavrel()->status.value(), ProductStatus::suspended);
        // A successful power action shows no dialog.
        QVERIFY(ui::openDialogs().isEmpty());
    }

    void powerReloadSkippedWhenScreenClosed()
    {
        Fixture f;
        openServer(f);
        // The delay keeps the power request open long enough to leave the screen while it runs.
        f.backend().on("POST", kBase + "power", FakeReply::success().withDelay(200));
        f.backend().on("GET", "products/kvm/1001", FakeReply::success({{"id", 1001}}));
        // A plain label is pushed underneath, so back() has a screen to return to and the product
        // screen is really closed.
        auto *base = new QLabel(QStringLiteral("list"));
        push(base);
        auto *s = push(new ProductKvmScreen);
        tap(tile(s, QStringLiteral("Starten")));
        QTRY_VERIFY(s->isBusy());
        ui::Navigator::instance().back();
        QTRY_COMPARE(f.backend().count("POST", kBase + "power"), 1);
        QTest::qWait(400); // longer than the reply and the scaled wait: nothing may follow
        // Once the screen is gone, no product reload may be sent, even though the power request
        // itself completed.
        QCOMPARE(f.backend().count("GET", "products/kvm/1001"), 0);
    }

    void failedPowerShowsServerText()
    {
        Fixture f;
        openServer(f);
        // The server's error text is expected to reach the user unchanged as the alert.
        f.backend().on("POST", kBase + "power", FakeReply::error(QStringLiteral("Server ist gesperrt.")));
        auto *s = push(new ProductKvmScreen);
        tap(tile(s, QStringLiteral("Neustarten")));
        QTRY_VERIFY(alertTitles().contains(QStringLiteral("Server ist gesperrt.")));
        // A failed power action skips the reload, and the busy state clears right away.
        QCOMPARE(f.backend().count("GET", "products/kvm/1001"), 0);
        QVERIFY(!s->isBusy());
    }

    void passwordResetShowsNewPasswordMasked()
    {
        Fixture f;
        openServer(f);
        f.tavrel()->kvmRootPassword = QStringLiteral("old");
        // The reset reply carries the new password, and a product reload follows it.
        f.backend().on("POST", kBase + "access/reset-password", FakeReply::success({{"password", "N3u-Pass"}}));
        f.backend().on("GET", "products/kvm/1001",
                       FakeReply::success({{"id", 1001}, {"name", "Frankfurt KVM M"}, {"expire_at", "2027-03-31"},
                                           {"status", "active"}, {"price", "14.99"}, {"type", "kvm"}}));
        auto *s = push(new ProductKvmScreen);
        // The card is revealed first, so the later check shows that a reset masks it again.
        tap(shell::child<QToolButton>(s, "revealPassword"));
        QTRY_COMPARE(s->passwordText(), QStringLiteral("old"));
        tap(tile(s, QStringLiteral("Passwort zurücksetzen")));
        QTRY_COMPARE(f.backend().count("GET", "products/kvm/1001"), 1);
        QTRY_VERIFY(!s->isBusy());
        // The new password is stored in the controller from the reset reply.
        QCOMPARE(f.tavrel()->kvmRootPassword.value(), QStringLiteral("N3u-Pass"));
        // After a reset the card is masked again and its revealed flag is cleared, so the new
        // password is not shown without another tap on reveal.
        QTRY_COMPARE(s->passwordText(), CredentialsCard::kMask);
        QVERIFY(!s->isPasswordRevealed());
    }

    // The credentials card appears above the tiles after a reset; the tiles
    // stay where they were in the window, so that a second press of a
    // double click lands on the same tile and not on "Herunterfahren".
    void passwordResetKeepsTheTilesInPlace_data()
    {
        // At 700 the page scrolls before and after the card appears; at 1400 the page is shorter
        // than the window, so the new card can make a scroll bar appear.
        QTest::addColumn<int>("height");
        QTest::newRow("scrolling page") << 700;
        QTest::newRow("page shorter than the window") << 1400;
    }
    void passwordResetKeepsTheTilesInPlace()
    {
        QFETCH(int, height);
        // The fixture window is 1280 wide and as high as the data row asks.
        Fixture f(1280, height);
        openServer(f);
        f.backend().on("POST", kBase + "access/reset-password",
                       FakeReply::success({{"password", "N3u-Pass"}}).withDelay(100));
        f.backend().on("GET", "products/kvm/1001",
                       FakeReply::success({{"id", 1001}, {"name", "Frankfurt KVM M"}, {"expire_at", "2027-03-31"},
                                           {"status", "active"}, {"price", "14.99"}, {"type", "kvm"}}));
        auto *s = push(new ProductKvmScreen);
        QVERIFY(s->credentials()->isHidden());
        // Tile positions are taken in window coordinates, because a tile can move on screen while
        // its place inside the grid stays the same.
        auto at = [&](const QString &label) {
            ActionTile *t = tile(s, label);
            return t ? QRect(t->mapTo(f.window.get(), QPoint(0, 0)), t->size()) : QRect();
        };
        const QStringList labels{QStringLiteral("Passwort zurücksetzen"), QStringLiteral("Herunterfahren"),
                                 QStringLiteral("Konsole öffnen")};
        QList<QRect> before;
        for (const QString &l : labels)
            before << at(l);
        tap(tile(s, labels.first()));
        QTRY_COMPARE(f.backend().count("GET", "products/kvm/1001"), 1);
        QTRY_VERIFY(!s->isBusy());
        QTRY_VERIFY(!s->credentials()->isHidden());
        Fixture::settle();
        QVERIFY(s->credentials()->isVisible());
        // Same height; sideways at most half the scroll bar that a page
        // which starts to scroll shows (its column stays centred).
        const int bar = s->scrollArea()->verticalScrollBar()->width();
        for (int i = 0; i < labels.size(); ++i) {
            const QRect now = at(labels.at(i));
            QCOMPARE(now.top(), before.at(i).top());
            QCOMPARE(now.size(), before.at(i).size());
            // The sideways tolerance rounds half the bar width up: a 15-pixel bar allows a shift
            // of up to 8 pixels.
            QVERIFY2(qAbs(now.left() - before.at(i).left()) <= (bar + 1) / 2, qPrintable(labels.at(i)));
        }
        QCOMPARE(s->passwordText(), CredentialsCard::kMask);
    }

    void consoleOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        // Only the https address reaches the URL opener; the file and javascript addresses must
        // produce an alert and open nothing.
        QTest::newRow("https") << "https://console.example/vnc?t=1" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
    }
    void consoleOpensOnlyWebAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        Fixture f;
        openServer(f);
        // The console address comes from the POST reply, so the scheme check has to run on what
        // the server sends.
        f.backend().on("POST", kBase + "console", FakeReply::success({{"url", url.toStdString()}}));
        auto *s = push(new ProductKvmScreen);
        tap(tile(s, QStringLiteral("Konsole öffnen")));
        if (opened) {
            // launched records every address handed to the opener, so comparing against a
            // one-element list also proves it was opened only once.
            QTRY_COMPARE(f.core.plugins.urlOpener->launched, QStringList({url}));
        } else {
            QTRY_VERIFY(alertTitles().contains(QStringLiteral("Konsole konnte nicht geöffnet werden.")));
            QVERIFY(f.core.plugins.urlOpener->launched.isEmpty());
        }
    }

    // ---- backups and keys --------------------------------------------------

    void backupSize_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("text");
        // Sizes below 1 GiB are shown in whole MB, rounded: 1572864 bytes is 1.5 MiB and becomes
        // "2 MB", and one byte under 1 GiB becomes "1024 MB".
        QTest::newRow("0") << 0.0 << "0 MB";
        QTest::newRow("1.5 MB") << 1572864.0 << "2 MB";
        QTest::newRow("just under 1 GB") << 1073741823.0 << "1024 MB";
        // From exactly 1073741824 bytes (1 GiB) on, one decimal in GB is used: 3435973837 /
        // 1073741824 is about 3.2.
        QTest::newRow("1 GB") << 1073741824.0 << "1.0 GB";
        QTest::newRow("3.2 GB") << 3435973837.0 << "3.2 GB";
    }
    void backupSize()
    {
        QFETCH(double, bytes);
        QFETCH(QString, text);
        // _formatSize is static, so it is tested without building the screen.
        QCOMPARE(KvmBackupsScreen::_formatSize(bytes), text);
    }

    void backupListAndFailedReload()
    {
        Fixture f;
        openServer(f);
        // Three replies are registered on the same route; the first load and the two refreshes
        // below receive them in turn: a list, a server error, then an empty list.
        f.backend().on("GET", kBase + "backups",
                       FakeReply::success({{"backups", {{{"ctime", 1700000000}, {"size", 1073741824}, {"format", "vma.zst"}}}}}));
        f.backend().on("GET", kBase + "backups", FakeReply::error(QStringLiteral("kaputt"), 500));
        f.backend().on("GET", kBase + "backups", FakeReply::success({{"backups", ordered_json::array()}}));
        auto *s = push(new KvmBackupsScreen);
        QTRY_COMPARE(s->list()->state(), ui::ListView::State::List);
        QCOMPARE(s->model()->rowCount(), 1);
        // ctime is in seconds, shown as day.month.year hours:minutes in UTC, which initTestCase
        // sets.
        QCOMPARE(s->model()->at(0).title, QStringLiteral("14.11.2023 22:13"));
        QCOMPARE(s->model()->at(0).subtitle, QStringLiteral("1.0 GB · vma.zst"));
        // triggerRefresh reloads as a pull to refresh would.
        s->list()->scrollArea()->triggerRefresh();
        QTRY_COMPARE(s->list()->state(), ui::ListView::State::Failed);
        QCOMPARE(s->list()->messageLabel()->text(), QStringLiteral("Backups konnten nicht geladen werden."));
        QCOMPARE(s->model()->rowCount(), 0);
        // On a failed load the old rows are dropped and the error message is centred in the list.
        QTRY_VERIFY(testing::listMessageCentred(s->list()));
        s->list()->scrollArea()->triggerRefresh();
        QTRY_COMPARE(s->list()->state(), ui::ListView::State::Empty);
        QCOMPARE(s->list()->messageLabel()->text(), QStringLiteral("Noch keine Backups vorhanden"));
        // The empty message sits at a fixed top offset of 120 rather than centred.
        QTRY_COMPARE(testing::listMessageTop(s->list()), 120);
    }

    void sshKeysBlankFieldRemovesAllOnce()
    {
        Fixture f;
        openServer(f);
        // The delay keeps the first save in flight, so the second tap arrives while it is still
        // running.
        f.backend().on("PUT", kBase + "access/ssh-keys", FakeReply::success().withDelay(150));
        auto *s = push(new KvmSshKeysScreen);
        // A field of only blanks and line breaks counts as no keys at all.
        s->editor()->setPlainText(QStringLiteral("  \n\n   \n"));
        tap(s->saveButton());
        // The second tap comes while the first save is running and must not send another request.
        tap(s->saveButton());
        QTRY_VERIFY(alertTitles().contains(QStringLiteral("Gespeichert")));
        QCOMPARE(f.backend().count("PUT", kBase + "access/ssh-keys"), 1);
        const auto req = f.backend().last("PUT", kBase + "access/ssh-keys");
        QVERIFY(req.hasFormField("ssh_keys"));
        // The field is sent empty rather than left out, so the server receives an explicit request
        // to remove all keys.
        QCOMPARE(req.formValue("ssh_keys"), QString());
        // The save button is enabled again once the save has finished.
        QVERIFY(s->saveButton()->isEnabled());
    }

    // Keys are read character by character: l, I and 1 must differ.
    void sshKeyEditorIsMonospaced()
    {
        Fixture f;
        openServer(f);
        auto *s = push(new KvmSshKeysScreen);
        s->editor()->setPlainText(QStringLiteral("ssh-ed25519 AAAAC3lI1 mia@host"));
        const QFontInfo shown(s->editor()->font());
        // QFontInfo reports the font actually resolved, so this checks the size as shown and not
        // only the size that was asked for.
        QCOMPARE(shown.pixelSize(), 13);
        const QFontMetrics metrics(s->editor()->font());
        // Every character has to advance as far as '0', which holds only for a fixed-width font;
        // the failure message names the family that was picked.
        for (const QChar c : QStringLiteral("lI1mW."))
            QVERIFY2(metrics.horizontalAdvance(c) == metrics.horizontalAdvance(QLatin1Char('0')),
                     qPrintable(shown.family() + QStringLiteral(": ") + c));
    }

    // ---- firewall ----------------------------------------------------------

    void firewallSavesOneRulePerPort()
    {
        Fixture f;
        openServer(f);
        // The rules come wrapped in a "rules" object here, while other firewall tests send a bare
        // array; the screen reads both.
        f.backend().on("GET", kBase + "firewall", FakeReply::success({{"rules", ordered_json::array()}}));
        f.backend().on("POST", kBase + "firewall", FakeReply::success());
        auto *s = push(new KvmFirewallScreen);
        QTRY_COMPARE(s->list()->state(), ui::ListView::State::List);
        // An empty rule list still puts the list in the List state and shows a separate empty
        // label.
        QVERIFY(s->emptyLabel()->isVisible());
        tap(s->addButton());
        QTRY_VERIFY(inSheet<ui::InputField>("firewallPort"));
        // The port text is split on commas, trimmed, and empty entries are skipped, giving 22, 80
        // and 443; the source is trimmed as well.
        inSheet<ui::InputField>("firewallPort")->setText(QStringLiteral(" 22, 80,, 443 "));
        inSheet<ui::InputField>("firewallSource")->setText(QStringLiteral(" 203.0.113.0/24 "));
        inSheet<ui::InputField>("firewallComment")->setText(QStringLiteral("Web"));
        tap(inSheet<ui::BusyButton>("firewallSave"));
        QTRY_VERIFY(!sheet());
        QTRY_COMPARE(f.backend().count("GET", kBase + "firewall"), 2);
        const auto posts = f.backend().requests("POST", kBase + "firewall");
        // One POST is sent per port, in the order typed, followed by a single reload of the list.
        QCOMPARE(posts.size(), 3);
        QStringList ports;
        for (const auto &p : posts)
            ports << p.formValue("dport");
        QCOMPARE(ports, QStringList({"22", "80", "443"}));
        // The form fields are sent in a fixed order, and new rules default to ACCEPT over tcp,
        // enabled.
        QCOMPARE(posts.first().formNames(),
                 QStringList({"action", "type", "proto", "dport", "source", "comment", "enable"}));
        QCOMPARE(posts.first().formValue("action"), QStringLiteral("ACCEPT"));
        QCOMPARE(posts.first().formValue("proto"), QStringLiteral("tcp"));
        QCOMPARE(posts.last().formValue("source"), QStringLiteral("203.0.113.0/24"));
        QCOMPARE(posts.last().formValue("enable"), QStringLiteral("1"));
    }

    void firewallUnknownValuesRoundTrip()
    {
        Fixture f;
        openServer(f);
        // The rule holds values the form has no defaults for: REJECT, type forward, an empty proto
        // and a disabled flag given as 0.
        f.backend().on("GET", kBase + "firewall",
                       FakeReply::success({{"rules",
                                            {{{"pos", 4}, {"action", "REJECT"}, {"type", "forward"}, {"proto", ""},
                                              {"dport", 8080}, {"source", ""}, {"comment", "alt"}, {"enable", 0}}}}}));
        f.backend().on("PUT", kBase + "firewall/4", FakeReply::success());
        auto *s = push(new KvmFirewallScreen);
        QTRY_COMPARE(s->model()->rowCount(), 1);
        // A rule of type forward gets the title "Ausgehend" before its port.
        QCOMPARE(s->model()->data(s->model()->index(0), card_row::Title).toString(),
                 QStringLiteral("Ausgehend · 8080"));
        tapRowPart(s->list(), 0, 0); // the pencil
        QTRY_VERIFY(inSheet<AppDropdown>("firewallAction"));
        QCOMPARE(inSheet<AppDropdown>("firewallAction")->currentText(), QStringLiteral("REJECT"));
        // The integer 0 for enable leaves the switch off.
        QVERIFY(!inSheet<ui::Switch>("firewallEnable")->isChecked());
        QCOMPARE(inSheet<ui::InputField>("firewallPort")->text(), QStringLiteral("8080"));
        tap(inSheet<ui::BusyButton>("firewallSave"));
        QTRY_COMPARE(f.backend().count("PUT", kBase + "firewall/4"), 1);
        const auto put = f.backend().last("PUT", kBase + "firewall/4");
        QCOMPARE(put.formValue("action"), QStringLiteral("REJECT"));
        QCOMPARE(put.formValue("type"), QStringLiteral("forward"));
        QVERIFY(put.hasFormField("proto"));
        // The empty proto is sent back as an empty field rather than replaced by a default.
        QCOMPARE(put.formValue("proto"), QString());
        QCOMPARE(put.formValue("enable"), QStringLiteral("0"));
    }

    void firewallFieldErrorKeepsFormOpen()
    {
        Fixture f;
        openServer(f);
        // The 422 reply carries a map from field name to messages; the dport messages appear under
        // the port field.
        f.backend().on("GET", kBase + "firewall", FakeReply::success(ordered_json::array()));
        f.backend().on("POST", kBase + "firewall",
                       FakeReply::error(QStringLiteral("Die Regel ist ungültig."), 422,
                                        {{"dport", {"Ungültiger Port: 99999"}}}));
        auto *s = push(new KvmFirewallScreen);
        QTRY_COMPARE(s->list()->state(), ui::ListView::State::List);
        tap(s->addButton());
        QTRY_VERIFY(inSheet<ui::InputField>("firewallPort"));
        inSheet<ui::InputField>("firewallPort")->setText(QStringLiteral("99999, 80"));
        tap(inSheet<ui::BusyButton>("firewallSave"));
        QTRY_VERIFY(alertTitles().contains(QStringLiteral("Die Regel ist ungültig.")));
        // The field error is shown in the sheet, which stays open.
        QCOMPARE(inSheet<QLabel>("firewallPortError")->text(), QStringLiteral("Ungültiger Port: 99999"));
        // Saving stops at the first failed port, so 80 after 99999 is never sent; the typed text
        // is kept for correcting.
        QCOMPARE(f.backend().count("POST", kBase + "firewall"), 1); // no later port
        QCOMPARE(inSheet<ui::InputField>("firewallPort")->text(), QStringLiteral("99999, 80"));
    }

    void firewallPartialSaveNamesThePort()
    {
        Fixture f;
        openServer(f);
        f.backend().on("GET", kBase + "firewall", FakeReply::success(ordered_json::array()));
        f.backend().on("POST", kBase + "firewall", FakeReply::success());
        // The first POST (port 22) succeeds and the second (port 80) fails, so the alert names
        // port 80 together with the server text.
        f.backend().on("POST", kBase + "firewall", FakeReply::error(QStringLiteral("Limit erreicht.")));
        auto *s = push(new KvmFirewallScreen);
        QTRY_COMPARE(s->list()->state(), ui::ListView::State::List);
        tap(s->addButton());
        QTRY_VERIFY(inSheet<ui::InputField>("firewallPort"));
        inSheet<ui::InputField>("firewallPort")->setText(QStringLiteral("22,80,443"));
        tap(inSheet<ui::BusyButton>("firewallSave"));
        QTRY_VERIFY(alertTitles().contains(
            QStringLiteral("Port 80 konnte nicht als eigene Regel angelegt werden: Limit erreicht.")));
        QVERIFY(!sheet());
        // Port 443 is not sent after the failure, yet the sheet closes and the list reloads
        // because one rule was already created.
        QCOMPARE(f.backend().count("POST", kBase + "firewall"), 2);
        QTRY_COMPARE(f.backend().count("GET", kBase + "firewall"), 2);
    }

    void sheetStaysOpenWhileSaving()
    {
        Fixture f;
        openServer(f);
        f.backend().on("GET", kBase + "firewall", FakeReply::success(ordered_json::array()));
        // The delay keeps the save running long enough to try closing the sheet.
        f.backend().on("POST", kBase + "firewall", FakeReply::success().withDelay(300));
        auto *s = push(new KvmFirewallScreen);
        QTRY_COMPARE(s->list()->state(), ui::ListView::State::List);
        tap(s->addButton());
        QTRY_VERIFY(inSheet<ui::BusyButton>("firewallSave"));
        tap(inSheet<ui::BusyButton>("firewallSave"));
        QTRY_VERIFY(inSheet<ui::BusyButton>("firewallSave")->isBusy());
        QWidget *layer = sheet()->widget();
        // The click near the corner lands on the layer outside the sheet, which would otherwise
        // close it; Escape is the other way to close.
        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::keyClick(layer, Qt::Key_Escape);
        // Neither the click nor Escape closes the sheet while saving; it closes only when the save
        // has finished and the list reloads.
        QVERIFY(sheet());
        QTRY_VERIFY(!sheet());
        QTRY_COMPARE(f.backend().count("GET", kBase + "firewall"), 2);
    }

    void firewallPresetAndDelete()
    {
        Fixture f;
        openServer(f);
        f.backend().on("GET", kBase + "firewall",
                       FakeReply::success({{{"pos", 0}, {"action", "ACCEPT"}, {"type", "in"}, {"proto", "tcp"},
                                            {"dport", "22"}, {"comment", "SSH"}, {"enable", 1}}}));
        f.backend().on("POST", kBase + "firewall/preset", FakeReply::success());
        f.backend().on("DELETE", kBase + "firewall/0", FakeReply::error(QStringLiteral("Regel ist geschützt.")));
        auto *s = push(new KvmFirewallScreen);
        QTRY_COMPARE(s->model()->rowCount(), 1);
        // The preset buttons are read by position; the second one is the webserver preset, sent as
        // the form value "webserver".
        QCOMPARE(s->presetButtons().at(1)->text(), QStringLiteral("Webserver-Preset"));
        tap(s->presetButtons().at(1));
        QTRY_COMPARE(f.backend().count("GET", kBase + "firewall"), 2);
        QCOMPARE(f.backend().last("POST", kBase + "firewall/preset").formValue("preset"), QStringLiteral("webserver"));
        QTRY_VERIFY(!s->isBusy());
        QTRY_COMPARE(s->list()->state(), ui::ListView::State::List);
        // The reload is done: its rows take taps again.
        QTRY_VERIFY(!s->list()->isLoadInFlight());
        // Only the bin deletes: a stray Delete (after Escape) does nothing.
        s->list()->rowsView()->setFocus();
        // Home moves the focus to the first row, then Delete is pressed on it; the key must
        // neither send a request nor set the screen busy.
        QTest::keyClick(s->list()->rowsView(), Qt::Key_Home);
        QTest::keyClick(s->list()->rowsView(), Qt::Key_Delete);
        QVERIFY(!s->isBusy());
        QTest::qWait(100); // only shows that nothing was sent
        QCOMPARE(f.backend().count("DELETE", kBase + "firewall/0"), 0);
        // Part 1 of a firewall row is its bin.
        tapRowPart(s->list(), 0, 1); // the bin
        QTRY_VERIFY(alertTitles().contains(QStringLiteral("Regel ist geschützt.")));
        // A refused delete shows the server text and does not reload, so the GET count stays at
        // two.
        QCOMPARE(f.backend().count("GET", kBase + "firewall"), 2);
    }

    // ---- metrics -----------------------------------------------------------

    void metricsPollSkipsWhileStalledAndStopsOnClose()
    {
        Fixture f;
        openServer(f);
        // The second poll waits at the server until the test lets it go; the
        // third and later ones wait there until the end.
        f.backend().on("GET", kBase + "status", FakeReply::success(status(20)));
        // The second reply is held behind the gate "second" and the third behind "later"; a held
        // request is counted as sent but gets no answer until its gate opens.
        f.backend().on("GET", kBase + "status", FakeReply::success(status(95)).afterGate(QStringLiteral("second")));
        f.backend().on("GET", kBase + "status", FakeReply::success(status(50)).afterGate(QStringLiteral("later")));
        push(new QLabel(QStringLiteral("product")));
        auto *s = push(new KvmMetricsScreen);
        // A single sample is not enough for a chart, so a "collecting" label is shown instead.
        QTRY_COMPARE(s->cpuHistory().size(), 1);
        QTRY_COMPARE(shell::child<QLabel>(s, "metricsCpuCollecting")->isVisible(), true);
        // The second poll stalls: the ticks meanwhile send nothing.
        QTRY_COMPARE(f.backend().count("GET", kBase + "status"), 2);
        QVERIFY(s->isPollInFlight());
        // While one poll is in flight the timer's ticks send nothing, so neither the request count
        // nor the history grows.
        QTest::qWait(600); // a dozen ticks at the test's pace: nothing more may leave
        QCOMPARE(f.backend().count("GET", kBase + "status"), 2);
        QCOMPARE(s->cpuHistory().size(), 1);
        f.backend().openGate(QStringLiteral("second"));
        QTRY_COMPARE(s->cpuHistory().size(), 2);
        QCOMPARE(s->cpuHistory(), QList<double>({20, 95}));
        QTRY_VERIFY(shell::child<LineChart>(s, "metricsCpuChart")->isVisible());
        // The chart takes the colour for the newest value: 95 is at or above 90, the top band of
        // loadColor.
        QCOMPARE(shell::child<LineChart>(s, "metricsCpuChart")->color(), QColor(0xF2, 0x55, 0x4A));
        QCOMPARE(shell::child<QLabel>(s, "metricsCpuValue")->text(), QStringLiteral("95%"));
        QCOMPARE(shell::child<QLabel>(s, "metricsUptime")->text(), QStringLiteral("1 Tage, 1 Std."));
        QCOMPARE(shell::child<QLabel>(s, "metricsNetIn")->text(), QStringLiteral("5120.4 MB"));
        QCOMPARE(shell::child<QLabel>(s, "metricsTraffic")->text(), QStringLiteral("123.5 / 2000 GB"));

        // The next poll has reached the server (and stalls there); then the user leaves.
        QTRY_COMPARE(f.backend().count("GET", kBase + "status"), 3);
        ui::Navigator::instance().back();
        Fixture::settle();
        // Leaving the screen stops the poll timer, and no request is sent afterwards.
        QVERIFY(!s->pollTimer()->isActive());
        const int sent = f.backend().count("GET", kBase + "status");
        QTest::qWait(300); // shows that nothing more leaves
        QCOMPARE(f.backend().count("GET", kBase + "status"), sent);
        // Opening the gate lets the held replies finish before the fixture goes away.
        f.backend().openGate(QStringLiteral("later"));
    }

    void metricsHistoryDropsOldest()
    {
        Fixture f;
        openServer(f);
        // The long delay keeps the first poll from adding a sample during the loop below.
        f.backend().on("GET", kBase + "status", FakeReply::success(status(1)).withDelay(1000));
        auto *s = push(new KvmMetricsScreen);
        // Stopping the timer leaves _recordSample as the only source of samples, so the counts are
        // exact.
        s->pollTimer()->stop();
        for (int i = 1; i <= 31; ++i)
            s->_recordSample(status(i, 100 - i));
        QCOMPARE(s->cpuHistory().size(), 30);
        QCOMPARE(s->cpuHistory().first(), 2.0);
        QCOMPARE(s->cpuHistory().last(), 31.0);
        // Memory is 100 - i, so after the oldest sample (i = 1) is dropped, the first one left is
        // 98; the memory chart shows the same values as the history.
        QCOMPARE(s->memoryHistory().first(), 98.0);
        QCOMPARE(shell::child<LineChart>(s, "metricsMemoryChart")->values(), s->memoryHistory());
    }

    void loadColour_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QColor>("color");
        // The bands are below 70, from 70 up to just under 90, and from 90 on; each boundary value
        // falls into the higher band.
        QTest::newRow("69.9") << 69.9 << QColor(0x34, 0xC4, 0x7A);
        QTest::newRow("70") << 70.0 << QColor(0xE2, 0xA1, 0x3A);
        QTest::newRow("89.9") << 89.9 << QColor(0xE2, 0xA1, 0x3A);
        QTest::newRow("90") << 90.0 << QColor(0xF2, 0x55, 0x4A);
    }
    void loadColour()
    {
        QFETCH(double, percent);
        QFETCH(QColor, color);
        QCOMPARE(KvmMetricsScreen::loadColor(percent), color);
    }

    void uptime_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // 3725 s is 1 h 2 min 5 s; seconds are dropped. Below one day, hours and minutes are
        // shown.
        QTest::newRow("3725") << qint64(3725) << "1 Std., 2 Min.";
        QTest::newRow("86399") << qint64(86399) << "23 Std., 59 Min.";
        // From 86400 s on, days and hours are shown: 90061 s is 1 day, 1 h, 1 min, 1 s.
        QTest::newRow("86400") << qint64(86400) << "1 Tage, 0 Std.";
        QTest::newRow("90061") << qint64(90061) << "1 Tage, 1 Std.";
    }
    void uptime()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(KvmMetricsScreen::_formatUptime(seconds), text);
    }

    // ---- schedules ---------------------------------------------------------

    void recurringScheduleBody()
    {
        Fixture f;
        openServer(f);
        // An empty array gives the Empty state, with its message at the same top offset as the
        // backup list.
        f.backend().on("GET", kBase + "schedules", FakeReply::success(ordered_json::array()));
        f.backend().on("POST", kBase + "schedules", FakeReply::success());
        auto *s = push(new KvmSchedulesScreen);
        QTRY_COMPARE(s->list()->state(), ui::ListView::State::Empty);
        QTRY_COMPARE(testing::listMessageTop(s->list()), 120);
        tap(s->addButton());
        QTRY_VERIFY(inSheet<AppDropdown>("scheduleType"));
        // Down moves each dropdown one entry; the action dropdown needs four steps to reach
        // "Backup erstellen", which also shows a note about backups.
        QTest::keyClick(inSheet<AppDropdown>("scheduleType"), Qt::Key_Down); // "Wiederkehrend"
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(inSheet<AppDropdown>("scheduleAction"), Qt::Key_Down); // "Backup erstellen"
        QCOMPARE(inSheet<AppDropdown>("scheduleAction")->currentText(), QStringLiteral("Backup erstellen"));
        QTRY_VERIFY(inSheet<QLabel>("scheduleBackupNote")->isVisible());
        // Days are tapped out of order (5, 1, 3) and are sent sorted.
        for (const char *day : {"scheduleDay5", "scheduleDay1", "scheduleDay3"})
            tap(inSheet<QPushButton>(day));
        // Saving a recurring task without a time of day is refused with an alert, and the sheet
        // stays open.
        tap(inSheet<QPushButton>("scheduleSave"));
        QTRY_VERIFY(alertTitles().contains(QStringLiteral("Bitte Wochentage und Uhrzeit wählen.")));
        // Only the alert is closed here; the last open dialog is the alert on top of the sheet.
        ui::openDialogs().last()->close();
        tap(inSheet<QPushButton>("scheduleTime"));
        QTRY_VERIFY(shell::overlay("timePickerHours"));
        qobject_cast<QSpinBox *>(shell::overlay("timePickerHours"))->setValue(7);
        qobject_cast<QSpinBox *>(shell::overlay("timePickerMinutes"))->setValue(5);
        tap(qobject_cast<QPushButton *>(shell::overlay("pickerOk")));
        // The picked time is shown with two-digit hours and minutes.
        QTRY_COMPARE(inSheet<QPushButton>("scheduleTime")->text(), QStringLiteral("07:05"));
        tap(inSheet<QPushButton>("scheduleSave"));
        QTRY_COMPARE(f.backend().count("POST", kBase + "schedules"), 1);
        const auto req = f.backend().last("POST", kBase + "schedules");
        // The days go out as indexed fields days_of_week[0] to [2], after action, type and
        // time_of_day.
        QCOMPARE(req.formNames(), QStringList({"action", "type", "time_of_day", "days_of_week[0]", "days_of_week[1]",
                                               "days_of_week[2]"}));
        QCOMPARE(req.formValue("action"), QStringLiteral("backup"));
        QCOMPARE(req.formValue("type"), QStringLiteral("recurring"));
        QCOMPARE(req.formValue("time_of_day"), QStringLiteral("07:05"));
        QCOMPARE(req.formValue("days_of_week[0]"), QStringLiteral("1"));
        QCOMPARE(req.formValue("days_of_week[1]"), QStringLiteral("3"));
        QCOMPARE(req.formValue("days_of_week[2]"), QStringLiteral("5"));
        QTRY_VERIFY(!sheet());
        QTRY_COMPARE(f.backend().count("GET", kBase + "schedules"), 2);
    }

    void oneTimeScheduleBody()
    {
        Fixture f;
        openServer(f);
        f.backend().on("GET", kBase + "schedules", FakeReply::success(ordered_json::array()));
        f.backend().on("POST", kBase + "schedules", FakeReply::success());
        auto *s = push(new KvmSchedulesScreen);
        QTRY_COMPARE(s->list()->state(), ui::ListView::State::Empty);
        tap(s->addButton());
        QTRY_VERIFY(inSheet<QPushButton>("scheduleAt"));
        tap(inSheet<QPushButton>("scheduleAt"));
        QTRY_VERIFY(shell::overlay("datePickerCalendar"));
        // Ten days ahead keeps the chosen moment in the future whatever day the test runs on.
        const QDate day = QDate::currentDate().addDays(10);
        qobject_cast<QCalendarWidget *>(shell::overlay("datePickerCalendar"))->setSelectedDate(day);
        tap(qobject_cast<QPushButton *>(shell::overlay("pickerOk")));
        // Confirming the date opens the time picker right away, so one tap on the button picks
        // both parts.
        QTRY_VERIFY(shell::overlay("timePickerHours"));
        qobject_cast<QSpinBox *>(shell::overlay("timePickerHours"))->setValue(9);
        qobject_cast<QSpinBox *>(shell::overlay("timePickerMinutes"))->setValue(0);
        tap(qobject_cast<QPushButton *>(shell::overlay("pickerOk")));
        const QString text = day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:00");
        QTRY_COMPARE(inSheet<QPushButton>("scheduleAt")->text(), text);
        tap(inSheet<QPushButton>("scheduleSave"));
        QTRY_COMPARE(f.backend().count("POST", kBase + "schedules"), 1);
        const auto req = f.backend().last("POST", kBase + "schedules");
        // A one-time task sends scheduled_at instead of a time of day and days. The action left
        // untouched is "start".
        QCOMPARE(req.formNames(), QStringList({"action", "type", "scheduled_at"}));
        QCOMPARE(req.formValue("action"), QStringLiteral("start"));
        QCOMPARE(req.formValue("type"), QStringLiteral("one_time"));
        QCOMPARE(req.formValue("scheduled_at"), text);
    }

    void scheduleFormat()
    {
        // Both formatters are static: the date becomes yyyy-MM-dd HH:mm and the time of day HH:mm
        // with zero padding.
        QCOMPARE(KvmSchedulesScreen::_formatScheduledAt(QDateTime(QDate(2027, 3, 3), QTime(9, 0))),
                 QStringLiteral("2027-03-03 09:00"));
        QCOMPARE(KvmSchedulesScreen::_formatTimeOfDay(QTime(7, 5)), QStringLiteral("07:05"));
    }

    void refusedToggleKeepsOldPosition()
    {
        Fixture f;
        openServer(f);
        // Task 7 has a known action and a last run time; task 8 has an action the screen has no
        // label for and is_active given as the integer 1.
        f.backend().on("GET", kBase + "schedules",
                       FakeReply::success({{{"id", 7}, {"action", "restart"}, {"is_active", true},
                                            {"description", "Jeden So um 04:30"},
                                            {"last_run_at", "2026-12-13T04:30:00Z"}},
                                           {{"id", 8}, {"action", "hibernate"}, {"is_active", 1}}}));
        f.backend().on("PATCH", kBase + "schedules/7", FakeReply::error(QStringLiteral("Nicht erlaubt.")));
        auto *s = push(new KvmSchedulesScreen);
        QTRY_COMPARE(s->model()->rowCount(), 2);
        auto data = [s](int row, int role) { return s->model()->data(s->model()->index(row), role); };
        QCOMPARE(data(0, card_row::Title).toString(), QStringLiteral("Neustarten"));
        QCOMPARE(data(0, card_row::Footnote).toString(), QStringLiteral("Zuletzt ausgeführt: 13.12.2026"));
        QCOMPARE(data(1, card_row::Title).toString(), QStringLiteral("hibernate"));
        // Only a JSON true turns the switch on, so task 8 shows off and its unknown action appears
        // as sent.
        QCOMPARE(data(1, card_row::SwitchState).toBool(), false); // 1 is not true
        tapRowPart(s->list(), 0, card_row::kSwitch);
        QTRY_VERIFY(alertTitles().contains(QStringLiteral("Nicht erlaubt.")));
        // Tapping the switch sends the opposite state, 0; when the server refuses, the switch
        // keeps its old position and the list is not reloaded.
        QCOMPARE(f.backend().last("PATCH", kBase + "schedules/7").formValue("is_active"), QStringLiteral("0"));
        QCOMPARE(data(0, card_row::SwitchState).toBool(), true);
        QCOMPARE(f.backend().count("GET", kBase + "schedules"), 1);
        QVERIFY(!s->isBusy());
        closeAlerts();

        // Only the switch switches: a tap or Enter on the card itself does nothing.
        ui::RowsView *rows = s->list()->rowsView();
        // The click goes 80 pixels into the card, away from the switch, and then Return is pressed
        // on the focused list.
        const QRect card = rows->visualRect(s->model()->index(1, 0));
        // Neither the click nor Return may send a PATCH or open a dialog.
        QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(card.left() + 80, card.center().y()));
        rows->setFocus(Qt::TabFocusReason);
        QTest::keyClick(rows, Qt::Key_Return);
        QTest::qWait(100); // only shows that the card itself switches nothing
        QCOMPARE(f.backend().count("PATCH", kBase + "schedules/8"), 0);
        QVERIFY(ui::openDialogs().isEmpty());
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot as a test;
// the moc include supplies the Q_OBJECT code for this class.
QTEST_MAIN(TestRootServer)
#include "test_rootserver.moc"
