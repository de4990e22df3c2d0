// Hostile values in replies, one table per reading rule: values of the wrong
// kind, non-finite and huge numbers, null, ids that are none and texts that
// must reach the formatter whole. Each is checked where the user meets it.

#include "support/wait_bound.h"
#include "shell_fixture.h"

#include "api/reply.h"
#include "models/product.h"
#include "screens/dashboard/account/profile_edit_screen.h"
#include "screens/dashboard/domain/components/dns_record_tile.h"
#include "screens/dashboard/domain/domain_dns_screen.h"
#include "screens/dashboard/gameserver/game_server_reinstall_screen.h"
#include "screens/dashboard/order/renew_screen.h"
#include "screens/dashboard/rootserver/components/card_rows.h"
#include "screens/dashboard/rootserver/kvm_backups_screen.h"
#include "screens/dashboard/rootserver/kvm_firewall_screen.h"
#include "screens/dashboard/rootserver/kvm_metrics_screen.h"
#include "screens/dashboard/rootserver/kvm_schedules_screen.h"
#include "screens/dashboard/staff/admin_user_detail_screen.h"
#include "ui/input_field.h"
#include "ui/elided_label.h"
#include "ui/list_view.h"
#include "ui/money.h"
#include "widget/info_row.h"
#include "widget/line_chart.h"
#include "widget/text_field_widget.h"

#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <ctime>

using api::Json;
using shell::Fixture;
using testing::FakeReply;

namespace {

// Every KVM request path in these tests starts with this prefix, whose id matches the product id
// that openServer sets.
const QString kKvm = QStringLiteral("products/kvm/1001/");

// Signs in with the fixture's profile and then makes server 1001 the current product, so that the
// KVM screens build their requests under kKvm and treat the server as active.
void openServer(Fixture &f)
{
    f.signInWithProfile();
    Tavrel *t = f.tavrel();
    t->productId = QStringLiteral("1001");
    t->productType = ProductType::kvm;
    t->productName = QStringLiteral("Frankfurt KVM M");
    t->status = ProductStatus::active;
}

// Makes the pushed screen the only one above a placeholder root, which stops screens left by an
// earlier test from sitting under it. It waits for pending events before it returns the same
// pointer, so callers can look up the screen's children straight away.
template<typename T>
T *push(T *screen)
{
    auto *root = new QLabel(QStringLiteral("root"));
    ui::Navigator::instance().replaceAll(root);
    ui::Navigator::instance().pushScreen(screen);
    Fixture::settle();
    return screen;
}

// A null widget fails the check and the helper returns at once without clicking. Otherwise it
// clicks the center of the widget's own rect, in the widget's coordinates.
void tap(QWidget *w)
{
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// A fixed wait that shows only that nothing more happens.
void idle(int ms = 150) { QTest::qWait(ms); }

// Parses UTF-8 text with the app's own JSON reader, so the tests feed values exactly as a reply
// would carry them.
Json parsed(const QString &text) { return api::parseJson(text.toUtf8()); }

// Prints a reading with 16 significant digits, so a value such as 9007199254740992 or
// 90071992547409.92 compares exactly as text. A missing reading becomes the word "none", which the
// tables use.
QString shown(const std::optional<double> &v) { return v ? QString::number(*v, 'g', 16) : QStringLiteral("none"); }
// Integers are printed in full, so int64 max compares digit for digit.
QString shown(const std::optional<qint64> &v) { return v ? QString::number(*v) : QStringLiteral("none"); }

// Reads one role of a row from column 0 of the list's model. An invalid QVariant means the row
// does not carry that role, for example a schedule row with no switch.
QVariant roleOf(ui::ListView *list, int row, int role)
{
    QAbstractItemModel *m = list->rowsView()->model();
    return m->index(row, 0).data(role);
}

// Clicks the center of one part of a card row, such as a button or the switch, which
// card_row::partRect locates. An empty rect fails the test, because that means the row was drawn
// without the part.
void tapRowPart(ui::ListView *list, int row, int part)
{
    QTRY_VERIFY(!list->isLoadInFlight()); // rows take no taps while a load runs
    ui::RowsView *rows = list->rowsView();
    const QRect r = card_row::partRect(list, row, part);
    QVERIFY2(!r.isEmpty(), "the row has that part");
    QTest::mouseClick(rows, Qt::LeftButton, {}, r.center());
}

// Clicks the row body 40 pixels in from its left edge, at its vertical middle, after any load has
// finished.
void tapRow(ui::ListView *list, int row)
{
    QTRY_VERIFY(!list->isLoadInFlight());
    ui::RowsView *rows = list->rowsView();
    const QRect r = rows->visualRect(rows->model()->index(row, 0));
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(r.left() + 40, r.center().y()));
}

// Counts the open dialogs that hold a child named "bottomSheet". The id tests expect zero after
// tapping a row or pressing Enter on it, which shows that no editing form opened.
int sheetsOpen()
{
    int n = 0;
    for (const ui::Dialog &d : ui::openDialogs())
        n += d->widget()->findChild<QWidget *>(QStringLiteral("bottomSheet")) ? 1 : 0;
    return n;
}

} // namespace

// Each data-driven pair feeds one hostile value through a real reply and checks what the user
// would see or what request would go out. The fixture's fake backend answers every request, so
// only GETs appear unless a write really starts.
class TestHostileValues : public QObject {
    Q_OBJECT
private slots:
    // Times in the tables are expected in UTC. Setting TZ and calling tzset makes the backup
    // titles and the last-run footnotes the same on any host.
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
    }
    // Dialogs left open would be counted by sheetsOpen in the next test, so they are closed and
    // the event loop is drained here.
    void cleanup()
    {
        ui::closeOpenDialogs();
        Fixture::settle();
    }

    // ---- the shared readings ------------------------------------------------

    void numberReadings_data()
    {
        // One JSON fragment per row, with the text that each of the three readers is expected to
        // give.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("number");  // numberOf
        QTest::addColumn<QString>("amount");  // amountOf
        QTest::addColumn<QString>("integer"); // integerOf
        // A fractional value is a valid number and a valid amount, but integerOf rejects it rather
        // than rounding.
        QTest::newRow("decimal text") << "\"12.5\"" << "12.5" << "12.5" << "none";
        QTest::newRow("decimal number") << "12.5" << "12.5" << "12.5" << "none";
        // Blanks around a numeric string are trimmed by all three readers.
        QTest::newRow("blanks around") << "\" 7 \"" << "7" << "7" << "7";
        QTest::newRow("negative") << "-3" << "-3" << "-3" << "-3";
        QTest::newRow("exponent text") << "\"1e2\"" << "100" << "100" << "none";
        QTest::newRow("nan") << "\"nan\"" << "none" << "none" << "none";
        QTest::newRow("NaN") << "\"NaN\"" << "none" << "none" << "none";
        QTest::newRow("inf") << "\"inf\"" << "none" << "none" << "none";
        QTest::newRow("-infinity") << "\"-infinity\"" << "none" << "none" << "none";
        // 1e400 overflows a double. 1e300 and 1e308 are finite, but the table still expects every
        // reader to refuse them.
        QTest::newRow("beyond a double") << "\"1e400\"" << "none" << "none" << "none";
        QTest::newRow("huge text") << "\"1e300\"" << "none" << "none" << "none";
        QTest::newRow("huge number") << "1e308" << "none" << "none" << "none";
        // 2^53 is the last integer a double holds exactly, so numberOf and integerOf accept it. As
        // an amount it would need 2^53 times 100 cents, which is too many, so amountOf refuses it.
        QTest::newRow("2^53") << "9007199254740992" << "9007199254740992" << "none" << "9007199254740992";
        // 90071992547409.92 times 100 gives 9007199254740992 cents, exactly 2^53, which is the
        // largest amount the table accepts.
        QTest::newRow("largest amount") << "\"90071992547409.92\"" << "90071992547409.92" << "90071992547409.92"
                                        << "none";
        // Beyond int64 no reader accepts the value. int64 max is still an integer, but numberOf
        // refuses it because it lies above 2^53.
        QTest::newRow("beyond 64 bits") << "18446744073709551615" << "none" << "none" << "none";
        QTest::newRow("int64 max") << "9223372036854775807" << "none" << "none" << "9223372036854775807";
        // Only a point is taken as the decimal separator. A comma, a hex prefix or trailing
        // letters make the whole value unreadable rather than giving a partial reading.
        QTest::newRow("decimal comma") << "\"12,5\"" << "none" << "none" << "none";
        QTest::newRow("empty text") << "\"\"" << "none" << "none" << "none";
        QTest::newRow("null") << "null" << "none" << "none" << "none";
        QTest::newRow("true") << "true" << "none" << "none" << "none";
        QTest::newRow("list") << "[1]" << "none" << "none" << "none";
        QTest::newRow("object") << "{\"v\":1}" << "none" << "none" << "none";
        QTest::newRow("cut id") << "\"9x\"" << "none" << "none" << "none";
        // A point followed only by zeros still counts as fractional for integerOf, while the other
        // two readers give 30.
        QTest::newRow("whole text with a point") << "\"30.0\"" << "30" << "30" << "none";
        QTest::newRow("whole number with a point") << "30.0" << "30" << "30" << "none";
        QTest::newRow("hex") << "\"0x10\"" << "none" << "none" << "none";
    }
    void numberReadings()
    {
        QFETCH(QString, json);
        QFETCH(QString, number);
        QFETCH(QString, amount);
        QFETCH(QString, integer);
        // Wrapping the fragment in brackets and taking element 0 lets any value kind, whether a
        // bare scalar, null, a list or an object, go through the same parser.
        const Json value = parsed(QStringLiteral("[") + json + QStringLiteral("]")).at(0);
        QCOMPARE(shown(api::numberOf(value)), number);
        QCOMPARE(shown(api::amountOf(value)), amount);
        QCOMPARE(shown(api::integerOf(value)), integer);
        // For string values the QString overload of amountOf must agree with the JSON overload, so
        // that amounts read from stored text follow the same rules.
        if (value.is_string())
            QCOMPARE(shown(api::amountOf(api::toQString(value.get<std::string>()))), amount);
    }

    // ---- money: every reply that carries an amount --------------------------

    void moneyReadings_data()
    {
        // The money text is sent as a JSON string in every reply that carries money.
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("tile"); // as the balance tile shows it
        // 12.5 is shown with two decimals and the euro sign. Every unreadable amount, whether
        // non-finite, too large or written with a comma, falls back to the zero amount.
        QTest::newRow("an amount") << "12.5" << "12.50€";
        QTest::newRow("nan") << "nan" << "0.00€";
        QTest::newRow("inf") << "inf" << "0.00€";
        QTest::newRow("-inf") << "-inf" << "0.00€";
        QTest::newRow("beyond a double") << "1e400" << "0.00€";
        QTest::newRow("beyond exact cents") << "1e300" << "0.00€";
        QTest::newRow("decimal comma") << "12,5" << "0.00€";
    }
    void moneyReadings()
    {
        QFETCH(QString, money);
        QFETCH(QString, tile);
        Fixture f;
        f.core.signIn();
        Tavrel *t = f.tavrel();
        // The same money value goes to the balance, the affiliate earnings, the product list
        // prices and a single product's price, so one row checks every place that reads an amount.
        f.backend().on("GET", "profile", FakeReply::success({{"money", api::toStd(money)}}));
        f.backend().on("GET", "affiliate", FakeReply::success({{"link", "x"}, {"money", api::toStd(money)}}));
        f.backend().on("GET", "products",
                       FakeReply::success(Json::array({{{"id", 1}, {"type", "kvm"}, {"price", api::toStd(money)}}})));
        f.backend().on("GET", "products/kvm/1",
                       FakeReply::success({{"id", 1}, {"name", "M"}, {"price", api::toStd(money)}}));
        // Each load must succeed despite the bad amount. A hostile price or balance makes only
        // that value fall back; it does not fail the whole reply.
        QVERIFY(testing::runTask(t->getProfileData()).value_or(false));
        QVERIFY(testing::runTask(t->getAffiliateData()).value_or(false));
        // The product list load is run without asserting its result. Its prices are checked
        // through the second dashboard tile.
        testing::runTask(t->getProducts());
        QVERIFY(testing::runTask(t->getProductData(QStringLiteral("1"), QStringLiteral("kvm"))).value_or(false));
        // Tile 0 shows the balance and tile 1 the prices of the products.
        const QList<DashboardInfo> tiles = t->dashboardGridItems();
        QCOMPARE(tiles.at(0).value, tile);
        QCOMPARE(tiles.at(1).value, tile); // the products' prices
        QCOMPARE(ui::formatMoney(t->affiliateLinkMoney.value()), tile);
        QCOMPARE(ui::formatMoney(t->price.value()), tile);
        // Parses a product straight from JSON to check the model's own price reading apart from
        // the network path.
        QCOMPARE(ui::formatMoney(Produkt::fromJson({{"price", api::toStd(money)}}).price), tile);
        // The renewal counts cents of both: no overflow, a short figure.
        t->expire = QStringLiteral("2025-03-07");
        // An expiry date makes the renew screen compute a renewal price from the stored amounts.
        auto *renew = push(new RenewScreen);
        QVERIFY(renew->findChild<InfoRow *>(QStringLiteral("renewPrice")));
        // Even with 1e300 as input the label stays under 24 characters, because the amount has
        // fallen back to zero and the cent arithmetic has nothing large to carry.
        QVERIFY(renew->findChild<InfoRow *>(QStringLiteral("renewPrice"))->valueLabel()->text().size() < 24);
    }

    // ---- figures of the live metrics -----------------------------------------

    void metricFigures_data()
    {
        // One JSON fragment goes to CPU usage, disk usage and incoming network at once, so one row
        // checks all three readings.
        QTest::addColumn<QString>("cpu"); // JSON
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("recorded");
        // 46.4 is shown as a whole percent, 46%, and recorded as one history point. A string
        // holding a number is read the same way.
        QTest::newRow("a figure") << "46.4" << "46%" << 1;
        QTest::newRow("a figure as text") << "\"46.4\"" << "46%" << 1;
        // Values that are non-finite, huge or of the wrong kind show a dash and add no point to
        // the history. A NaN point in the chart would break its scaling.
        QTest::newRow("nan") << "\"nan\"" << "–" << 0;
        QTest::newRow("inf") << "\"inf\"" << "–" << 0;
        QTest::newRow("beyond a double") << "\"1e400\"" << "–" << 0;
        QTest::newRow("huge") << "1e308" << "–" << 0;
        QTest::newRow("null") << "null" << "–" << 0;
        QTest::newRow("true") << "true" << "–" << 0;
    }
    void metricFigures()
    {
        QFETCH(QString, cpu);
        QFETCH(QString, value);
        QFETCH(int, recorded);
        Fixture f;
        openServer(f);
        // The other metrics are valid fixed values, so only the fields fed from the cpu column can
        // differ between rows.
        Json status = {{"cpu", {{"usage_percent", parsed(QStringLiteral("[") + cpu + "]").at(0)}, {"cores", 2}}},
                       {"memory", {{"usage_percent", 40}, {"used_mb", 1}, {"max_mb", 2}}},
                       {"disk", {{"usage_percent", parsed(QStringLiteral("[") + cpu + "]").at(0)}}},
                       {"uptime", 90061},
                       {"network", {{"netin_mb", parsed(QStringLiteral("[") + cpu + "]").at(0)}, {"netout_mb", 1}}},
                       {"traffic", {{"used_gb", 1}, {"max_gb", 2}}}};
        f.backend().on("GET", kKvm + "status", FakeReply::success(status));
        auto *s = push(new KvmMetricsScreen);
        QTRY_VERIFY(!s->isLoading());
        auto *label = s->findChild<QLabel *>(QStringLiteral("metricsCpuValue"));
        QCOMPARE(label->text(), value);
        QCOMPARE(s->findChild<QLabel *>(QStringLiteral("metricsDiskValue"))->text(), value);
        // The history and the chart must both hold exactly `recorded` points, and every point the
        // chart draws must be finite.
        QCOMPARE(s->cpuHistory().size(), recorded);
        QCOMPARE(s->findChild<LineChart *>(QStringLiteral("metricsCpuChart"))->values().size(), recorded);
        for (double v : s->findChild<LineChart *>(QStringLiteral("metricsCpuChart"))->values())
            QVERIFY(std::isfinite(v));
        const QString netIn = s->findChild<QLabel *>(QStringLiteral("metricsNetIn"))->text();
        // Incoming traffic keeps one decimal and the MB unit, for example "46.4 MB", and falls
        // back to a dash just as the percentages do.
        QCOMPARE(netIn, recorded ? QStringLiteral("46.4 MB") : QStringLiteral("–"));
    }

    void uptime_data()
    {
        // Uptime is read only as a JSON integer. A string, a number with a point, null, or
        // anything beyond 64 bits shows a dash.
        QTest::addColumn<QString>("uptime"); // JSON
        QTest::addColumn<QString>("shown");
        // 90061 seconds is 86400 plus 3661, that is 1 day and 1 hour, with the minutes dropped
        // from the text.
        QTest::newRow("seconds") << "90061" << "1 Tage, 1 Std.";
        // int64 max divided by 86400 gives 106751991167300 days, with 55807 seconds left over,
        // which is 15 whole hours. No overflow occurs on the way.
        QTest::newRow("int64 max") << "9223372036854775807" << "106751991167300 Tage, 15 Std.";
        QTest::newRow("beyond 64 bits") << "18446744073709551615" << "–";
        QTest::newRow("huge, with a point") << "1e300" << "–";
        QTest::newRow("whole, with a point") << "90061.0" << "–";
        QTest::newRow("text") << "\"90061\"" << "–";
        QTest::newRow("null") << "null" << "–";
    }
    void uptime()
    {
        QFETCH(QString, uptime);
        QFETCH(QString, shown);
        Fixture f;
        openServer(f);
        Json status = {{"cpu", {{"usage_percent", 1}}}, {"uptime", parsed("[" + uptime + "]").at(0)}};
        f.backend().on("GET", kKvm + "status", FakeReply::success(status));
        auto *s = push(new KvmMetricsScreen);
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(s->findChild<QLabel *>(QStringLiteral("metricsUptime"))->text(), shown);
    }

    // ---- backup times and sizes ----------------------------------------------

    void backupTimes_data()
    {
        // ctime is in seconds and size in bytes. Both arrive as JSON, so the wrong-kind rows can
        // pass strings and null.
        QTest::addColumn<QString>("ctime"); // JSON
        QTest::addColumn<QString>("size");  // JSON
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // 1073741824 bytes is 1024 cubed, so it is shown as "1.0 GB". A size of 0 is shown in MB.
        QTest::newRow("seconds") << "1700000000" << "1073741824" << "14.11.2023 22:13" << "1.0 GB · qcow2";
        // The largest accepted ctime is the last second the four-digit year format can show. One
        // more second gives a dash.
        QTest::newRow("last second of 9999") << "253402300799" << "0" << "31.12.9999 23:59" << "0 MB · qcow2";
        QTest::newRow("beyond 9999") << "253402300800" << "0" << "–" << "0 MB · qcow2";
        // 1e16 seconds fits in int64, but times 1000 it becomes 1e19 milliseconds, beyond int64
        // max of about 9.22e18, so the title falls back to a dash.
        QTest::newRow("milliseconds beyond 64 bits") << "10000000000000000" << "0" << "–" << "0 MB · qcow2";
        // A time written with a point, a time given as text, or null gives a dash title. An
        // unreadable size turns only the size part of the subtitle into a dash and keeps the
        // format.
        QTest::newRow("with a point") << "1.7e9" << "1e308" << "–" << "– · qcow2";
        QTest::newRow("text") << "\"1700000000\"" << "\"big\"" << "–" << "– · qcow2";
        QTest::newRow("null") << "null" << "null" << "–" << "– · qcow2";
    }
    void backupTimes()
    {
        QFETCH(QString, ctime);
        QFETCH(QString, size);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        Fixture f;
        openServer(f);
        Json backup = {{"ctime", parsed("[" + ctime + "]").at(0)}, {"size", parsed("[" + size + "]").at(0)},
                       {"format", "qcow2"}, {"volid", "b1"}};
        // The backup list is wrapped in an object under "backups", with one entry per test.
        f.backend().on("GET", kKvm + "backups", FakeReply::success({{"backups", Json::array({backup})}}));
        auto *s = push(new KvmBackupsScreen);
        QTRY_COMPARE(s->model()->rowCount(), 1);
        QCOMPARE(s->model()->at(0).title, title);
        QCOMPARE(s->model()->at(0).subtitle, subtitle);
    }

    // ---- ids: a row without one starts no write ------------------------------

    void firewallPositions_data()
    {
        // A firewall position must be a whole integer within 64 bits, or a string holding exactly
        // one. Anything else leaves the rule with no position, and the row offers no edit or
        // delete.
        QTest::addColumn<QString>("pos"); // JSON; "" leaves the key out
        QTest::addColumn<QString>("path"); // the delete's path, "" for none
        QTest::newRow("integer") << "3" << "firewall/3";
        QTest::newRow("whole text") << "\"3\"" << "firewall/3";
        QTest::newRow("absent") << "" << "";
        QTest::newRow("null") << "null" << "";
        QTest::newRow("empty text") << "\"\"" << "";
        QTest::newRow("cut text") << "\"3x\"" << "";
        QTest::newRow("with a point") << "3.0" << "";
        QTest::newRow("true") << "true" << "";
        QTest::newRow("beyond 64 bits") << "18446744073709551615" << "";
    }
    void firewallPositions()
    {
        QFETCH(QString, pos);
        QFETCH(QString, path);
        Fixture f;
        openServer(f);
        Json rule = {{"action", "ACCEPT"}, {"type", "in"}, {"proto", "tcp"}, {"dport", "22"}};
        // An empty column leaves the key out entirely, which is a different case from a JSON null.
        if (!pos.isEmpty())
            rule["pos"] = parsed("[" + pos + "]").at(0);
        f.backend().on("GET", kKvm + "firewall", FakeReply::success({{"rules", Json::array({rule})}}));
        // Routes for position 3 and position 0 are both registered, so a delete sent with a
        // defaulted 0 gets a reply as well. The request loop at the end then finds such a write.
        f.backend().on("DELETE", kKvm + "firewall/3", FakeReply::success());
        f.backend().on("DELETE", kKvm + "firewall/0", FakeReply::success());
        auto *s = push(new KvmFirewallScreen);
        QTRY_COMPARE(s->model()->rowCount(), 1);
        const QStringList buttons = roleOf(s->list(), 0, card_row::Buttons).toStringList();
        if (!path.isEmpty()) {
            // A readable position shows both buttons. Part 1 is the second button, delete, and
            // tapping it must send exactly one DELETE to the rule's path.
            QCOMPARE(buttons, (QStringList{"edit", "delete"}));
            tapRowPart(s->list(), 0, 1);
            QTRY_COMPARE(f.backend().count("DELETE", kKvm + path), 1);
            return;
        }
        // With no position the row has no buttons at all.
        QVERIFY(buttons.isEmpty());
        // Neither the row nor Enter on it opens the form that would write.
        tapRow(s->list(), 0);
        // Enter is tried on the current row as a second way in, besides the tap, since keyboard
        // activation can take a separate path from a mouse click.
        s->list()->rowsView()->setCurrentIndex(s->list()->rowsView()->model()->index(0, 0));
        QTest::keyClick(s->list()->rowsView(), Qt::Key_Return);
        idle();
        // Only GET requests may have been made: any other method means an edit or delete started
        // for a rule that has no position.
        QCOMPARE(sheetsOpen(), 0);
        for (const auto &r : f.backend().requests())
            QVERIFY2(r.method == QLatin1String("GET"), qPrintable(r.method + QLatin1Char(' ') + r.path));
    }

    void scheduleIds_data()
    {
        // Schedule ids follow the same rule as firewall positions: an integer, or a string holding
        // exactly one.
        QTest::addColumn<QString>("id"); // JSON; "" leaves the key out
        QTest::addColumn<QString>("path");
        QTest::newRow("integer") << "7" << "schedules/7";
        QTest::newRow("whole text") << "\"7\"" << "schedules/7";
        QTest::newRow("absent") << "" << "";
        QTest::newRow("null") << "null" << "";
        QTest::newRow("cut text") << "\"9x\"" << "";
        QTest::newRow("empty text") << "\"\"" << "";
        QTest::newRow("with a point") << "7.5" << "";
        QTest::newRow("list") << "[7]" << "";
    }
    void scheduleIds()
    {
        QFETCH(QString, id);
        QFETCH(QString, path);
        Fixture f;
        openServer(f);
        Json schedule = {{"action", "restart"}, {"type", "once"}, {"is_active", true}};
        if (!id.isEmpty())
            schedule["id"] = parsed("[" + id + "]").at(0);
        // Both the real id and 0 have a PATCH route, so a write with a defaulted id is answered
        // and then caught by the request check.
        f.backend().on("GET", kKvm + "schedules", FakeReply::success(Json::array({schedule})));
        f.backend().on("PATCH", kKvm + "schedules/7", FakeReply::success());
        f.backend().on("PATCH", kKvm + "schedules/0", FakeReply::success());
        auto *s = push(new KvmSchedulesScreen);
        QTRY_COMPARE(s->model()->rowCount(), 1);
        if (!path.isEmpty()) {
            // A readable id gives the row a switch. The schedule is active, so tapping the switch
            // sends is_active as "0".
            QVERIFY(roleOf(s->list(), 0, card_row::SwitchState).isValid());
            tapRowPart(s->list(), 0, card_row::kSwitch);
            QTRY_COMPARE(f.backend().count("PATCH", kKvm + path), 1);
            QCOMPARE(f.backend().last("PATCH", kKvm + path).formValue("is_active"), QStringLiteral("0"));
            return;
        }
        // Without an id the row has neither a switch state nor buttons, and tapping it starts
        // nothing but GETs.
        QVERIFY(!roleOf(s->list(), 0, card_row::SwitchState).isValid());
        QVERIFY(roleOf(s->list(), 0, card_row::Buttons).toStringList().isEmpty());
        tapRow(s->list(), 0);
        idle();
        for (const auto &r : f.backend().requests())
            QVERIFY2(r.method == QLatin1String("GET"), qPrintable(r.method + QLatin1Char(' ') + r.path));
    }

    // DNS record ids are taken as text as well, so "a1" is a valid id here. Null, an absent key
    // and an empty string are not.
    void dnsRecordIds_data()
    {
        QTest::addColumn<QString>("id"); // JSON; "" leaves the key out
        QTest::addColumn<QString>("path");
        QTest::newRow("integer") << "5" << "domains/d1/dns-records/5";
        QTest::newRow("text") << "\"a1\"" << "domains/d1/dns-records/a1";
        QTest::newRow("absent") << "" << "";
        QTest::newRow("null") << "null" << "";
        QTest::newRow("empty text") << "\"\"" << "";
    }
    void dnsRecordIds()
    {
        QFETCH(QString, id);
        QFETCH(QString, path);
        Fixture f;
        f.signInWithProfile();
        f.tavrel()->productId = QStringLiteral("d1");
        f.tavrel()->productType = ProductType::domain;
        Json record = {{"type", "A"}, {"name", "www"}, {"value", "203.0.113.5"}};
        if (!id.isEmpty())
            record["id"] = parsed("[" + id + "]").at(0);
        f.backend().on("GET", "domains/d1/dns-records", FakeReply::success(Json::array({record})));
        // A DELETE to the collection path with a trailing slash, which an empty id would produce,
        // is answered too, and the request check then reports it.
        f.backend().on("DELETE", "domains/d1/dns-records/", FakeReply::success(Json::array()));
        if (!path.isEmpty())
            f.backend().on("DELETE", path, FakeReply::success(Json::array()));
        auto *s = push(new DomainDnsScreen);
        ui::RowsView *rows = s->list()->rowsView();
        QTRY_COMPARE(rows->model()->rowCount(), 1);
        QTRY_VERIFY(!s->list()->isLoadInFlight());
        // The row is focused and made current before the click, so that Enter later in the test
        // reaches this record.
        rows->setFocus();
        rows->setCurrentIndex(rows->model()->index(0, 0));
        const QRect tile = rows->visualRect(rows->model()->index(0, 0));
        // The delete button is located inside the tile by dns_record_tile::deleteRect and clicked
        // there.
        QTest::mouseClick(rows, Qt::LeftButton, {}, dns_record_tile::deleteRect(tile).center());
        if (!path.isEmpty()) {
            QTRY_COMPARE(f.backend().count("DELETE", path), 1);
            return;
        }
        // After a refused delete, Enter on the row must not open the record's editing sheet
        // either.
        QTest::keyClick(rows, Qt::Key_Return);
        idle();
        QCOMPARE(sheetsOpen(), 0);
        for (const auto &r : f.backend().requests())
            QVERIFY2(r.method == QLatin1String("GET"), qPrintable(r.method + QLatin1Char(' ') + r.path));
    }

    void reinstallKeys_data()
    {
        // The variables list holds this entry followed by "VERSION", so each row also checks that
        // a bad entry does not stop the entries after it from being read.
        QTest::addColumn<QString>("variable"); // JSON
        QTest::addColumn<QString>("sent");     // the form field, "" for none
        // A bare string is its own key. In an object, env_variable is used first, and "key" is
        // used when env_variable is null. An empty key, a missing key, null or a number yields no
        // field.
        QTest::newRow("a text") << "\"EULA\"" << "environment[EULA]";
        QTest::newRow("env_variable") << "{\"env_variable\":\"EULA\"}" << "environment[EULA]";
        QTest::newRow("null env_variable, then key") << "{\"env_variable\":null,\"key\":\"EULA\"}" << "environment[EULA]";
        QTest::newRow("no key") << "{\"description\":\"Lizenz\"}" << "";
        QTest::newRow("empty key") << "{\"env_variable\":\"\"}" << "";
        QTest::newRow("null") << "null" << "";
        QTest::newRow("a number") << "5" << "";
    }
    void reinstallKeys()
    {
        QFETCH(QString, variable);
        QFETCH(QString, sent);
        Fixture f;
        f.signInWithProfile();
        f.tavrel()->productId = QStringLiteral("7");
        f.tavrel()->productType = ProductType::gameserver;
        const QString path = QStringLiteral("products/gameserver/7/reinstall");
        // current_values supplies the value sent for each key: "true" for EULA and "1.20" for
        // VERSION.
        f.backend().on("GET", path,
                       FakeReply::success({{"variables", parsed("[" + variable + ", \"VERSION\"]")},
                                           {"current_values", {{"EULA", "true"}, {"VERSION", "1.20"}}}}));
        f.backend().on("POST", path, FakeReply::success());
        auto *s = push(new GameServerReinstallScreen);
        QTRY_VERIFY(s->findChild<QPushButton *>(QStringLiteral("reinstallSubmit"))->isVisible());
        tap(s->findChild<QPushButton *>(QStringLiteral("reinstallSubmit")));
        // Finds the confirm button of the most recent dialog, or null while no dialog is open, so
        // QTRY_VERIFY can poll until the alert appears.
        auto confirm = [] {
            return ui::openDialogs().isEmpty()
                       ? nullptr
                       : ui::openDialogs().last()->widget()->findChild<QPushButton *>(QStringLiteral("alertConfirm"));
        };
        QTRY_VERIFY(confirm());
        tap(confirm());
        QTRY_COMPARE(f.backend().count("POST", path), 1);
        // The POST form must match exactly and in order: the EULA field only when its key was
        // read, then the VERSION field.
        QList<QPair<QString, QString>> expected;
        if (!sent.isEmpty())
            expected << qMakePair(sent, QStringLiteral("true"));
        expected << qMakePair(QStringLiteral("environment[VERSION]"), QStringLiteral("1.20"));
        QCOMPARE(f.backend().last("POST", path).form, expected);
    }

    // ---- dates go whole to the formatter --------------------------------------

    void lastRunDates_data()
    {
        // The last-run text reaches the date formatter whole. A date is shown by its UTC day, and
        // text that is not a date is shown as it is.
        QTest::addColumn<QString>("lastRun"); // JSON
        QTest::addColumn<QString>("footnote");
        // Local 01:30 at +02:00 is 23:30 UTC the day before, so the footnote shows the previous
        // day.
        QTest::newRow("offset across midnight") << "\"2025-03-07T01:30:00+02:00\"" << "Zuletzt ausgeführt: 06.03.2025";
        // The compact ISO form without separators is parsed as a date too.
        QTest::newRow("basic form") << "\"20250307T013000Z\"" << "Zuletzt ausgeführt: 07.03.2025";
        QTest::newRow("no date") << "\"vor zwei Wochen\"" << "Zuletzt ausgeführt: vor zwei Wochen";
        // Empty text or null leaves the footnote empty instead of showing the label with nothing
        // after it.
        QTest::newRow("empty") << "\"\"" << "";
        QTest::newRow("null") << "null" << "";
    }
    void lastRunDates()
    {
        QFETCH(QString, lastRun);
        QFETCH(QString, footnote);
        Fixture f;
        openServer(f);
        Json schedule = {{"id", 7}, {"action", "restart"}, {"is_active", true},
                         {"last_run_at", parsed("[" + lastRun + "]").at(0)}};
        f.backend().on("GET", kKvm + "schedules", FakeReply::success(Json::array({schedule})));
        auto *s = push(new KvmSchedulesScreen);
        QTRY_COMPARE(s->model()->rowCount(), 1);
        QCOMPARE(roleOf(s->list(), 0, card_row::Footnote).toString(), footnote);
    }

    // ---- null is absent -------------------------------------------------------

    void companyOfStaffUser_data()
    {
        // A company of empty text still gets a row with an empty value. Null is treated like a
        // missing key, and no row is created.
        QTest::addColumn<QString>("company"); // JSON; "" leaves the key out
        QTest::addColumn<QString>("row");     // the "Firma" row's value, "<none>" without the row
        QTest::newRow("a company") << "\"ACME\"" << "ACME";
        QTest::newRow("an empty company") << "\"\"" << "";
        QTest::newRow("null") << "null" << "<none>";
        QTest::newRow("absent") << "" << "<none>";
    }
    void companyOfStaffUser()
    {
        QFETCH(QString, company);
        QFETCH(QString, row);
        Fixture f;
        f.core.signIn();
        Json user = {{"firstname", "Mia"}, {"email", "mia@example.org"}};
        if (!company.isEmpty())
            user["company_name"] = parsed("[" + company + "]").at(0);
        f.backend().on("GET", "admin/users/42", FakeReply::success(user));
        auto *s = push(new AdminUserDetailScreen(QStringLiteral("42")));
        QTRY_VERIFY(s->detail() && s->detail()->isVisible());
        auto *info = s->detail()->findChild<InfoRow *>(QStringLiteral("adminUserRow_Firma"));
        QCOMPARE(info ? info->valueLabel()->text() : QStringLiteral("<none>"), row);
    }

    // ---- stored values are shown and sent as they are ----------------------------

    void storedCountryIsKept_data()
    {
        // A stored country longer than the two-letter code must be neither cut nor replaced,
        // either in the field or in the saved form.
        QTest::addColumn<QString>("country");
        QTest::newRow("code") << "DE";
        QTest::newRow("Deutschland") << "Deutschland";
        QTest::newRow("Österreich") << "Österreich";
        QTest::newRow("Schweiz") << "Schweiz";
    }
    void storedCountryIsKept()
    {
        QFETCH(QString, country);
        Fixture f;
        f.signInWithProfile({{"country", api::toStd(country)}});
        f.backend().on("POST", "profile", FakeReply::success());
        auto *edit = push(new ProfileEditScreen);
        QTRY_VERIFY(edit->findChild<QPushButton *>(QStringLiteral("saveButton"))->isVisible());
        QLineEdit *field = edit->field(QStringLiteral("Land (ISO-Code, z.B. DE)"))->field();
        QCOMPARE(field->text(), country);
        tap(edit->findChild<QPushButton *>(QStringLiteral("saveButton")));
        QTRY_COMPARE(f.backend().count("POST", "profile"), 1);
        QCOMPARE(f.backend().last("POST", "profile").formValue("country"), country);
    }

    // The user can shorten a long stored value, never lengthen it, and once
    // it is short the limit holds for typing again.
    void countryTypingIsLimited()
    {
        Fixture f;
        f.signInWithProfile({{"country", "Deutschland"}});
        auto *edit = push(new ProfileEditScreen);
        QTRY_VERIFY(edit->findChild<QPushButton *>(QStringLiteral("saveButton"))->isVisible());
        QLineEdit *field = edit->field(QStringLiteral("Land (ISO-Code, z.B. DE)"))->field();
        field->setFocus();
        // The cursor is put at the end without selecting, so the typed characters are appended.
        field->end(false);
        // Deutschland has 11 characters, above the field's limit, so an extra character is refused
        // and the text stays as stored.
        QTest::keyClicks(field, "x");
        QCOMPARE(field->text(), QStringLiteral("Deutschland"));
        QTest::keyClick(field, Qt::Key_Backspace);
        // Backspace shortens it to 10 characters. Typing "dx" then adds nothing, because the text
        // is still above the limit.
        QCOMPARE(field->text().size(), 10);
        QTest::keyClicks(field, "dx");
        QCOMPARE(field->text().size(), 10);
        field->selectAll();
        // With everything selected, "ats" replaces the whole text. Only two characters fit and
        // they come out in capitals, giving "AT".
        QTest::keyClicks(field, "ats");
        QCOMPARE(field->text(), QStringLiteral("AT"));
    }

    // A profile reply that cannot be read keeps the form on what this
    // session read before, so the user can still edit it.
    void editorAfterAnUnreadableProfile()
    {
        Fixture f;
        // The first profile has a postal code as text, which reads successfully, so this session
        // has values the editor can fall back on.
        f.signInWithProfile({{"postal_code", "10115"}});
        QVERIFY(testing::runTask(f.tavrel()->getProfileData()).value_or(false));
        // The second profile sends the postal code as a number, which makes the reply unreadable.
        // The editor therefore keeps the first first name and postal code and ignores "Neu".
        f.signInWithProfile({{"postal_code", 10115}, {"firstname", "Neu"}});
        auto *edit = push(new ProfileEditScreen);
        QTRY_VERIFY(edit->findChild<QPushButton *>(QStringLiteral("saveButton"))->isVisible());
        QCOMPARE(edit->field(QStringLiteral("Vorname"))->field()->text(), QStringLiteral("Mia"));
        QCOMPARE(edit->field(QStringLiteral("Postleitzahl"))->field()->text(), QStringLiteral("10115"));
    }

    void unreadableProfileOfANewSessionLocksTheEditor()
    {
        Fixture f;
        // In a fresh session the only profile reply is unreadable. A first name set straight on
        // the object does not count as read data, so the editor shows its failure label.
        f.signInWithProfile({{"postal_code", 10115}});
        f.tavrel()->firstname = QStringLiteral("Stored");
        auto *edit = push(new ProfileEditScreen);
        auto *failed = edit->findChild<QLabel *>(QStringLiteral("profileEditFailed"));
        QTRY_VERIFY(failed->isVisible());
    }

    // ---- a result kept for its product only --------------------------------------

    void rootPasswordStaysWithItsServer_data()
    {
        QTest::addColumn<bool>("switched");
        QTest::newRow("same server") << false;
        QTest::newRow("another server opened meanwhile") << true;
    }
    // The reset reply arrives 400 ms late. When the current product changes to 1002 while it is
    // pending, the password is still returned by the task but is not stored as the current
    // server's root password.
    void rootPasswordStaysWithItsServer()
    {
        QFETCH(bool, switched);
        Fixture f;
        openServer(f);
        // The reply comes late enough to open another server before it.
        f.backend().on("POST", kKvm + "access/reset-password",
                       FakeReply::success({{"password", "geheim-A"}}).withDelay(400));
        // awaitInto fills result and sets done once the task finishes, which lets the test change
        // the product while the request is still out.
        std::optional<std::optional<QString>> result;
        bool done = false;
        auto task = testing::detail::awaitInto(f.tavrel()->kvmResetPassword(QStringLiteral("1001")), &result, &done);
        // The product is switched only after the POST has been sent, so the request itself still
        // targets server 1001.
        QTRY_COMPARE(f.backend().count("POST", kKvm + "access/reset-password"), 1);
        if (switched)
            f.tavrel()->productId = QStringLiteral("1002");
        QTRY_VERIFY(done);
        QCOMPARE(result, std::optional<std::optional<QString>>(QStringLiteral("geheim-A")));
        QCOMPARE(f.tavrel()->kvmRootPassword.value(), switched ? QString() : QStringLiteral("geheim-A"));
    }
};

QTEST_MAIN(TestHostileValues)
#include "test_hostile_values.moc"
