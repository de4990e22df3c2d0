// The screens' own readers of reply fields, from any JSON value: numbers
// come out finite and in range, figures print short, and an id that is
// none never becomes one.

#include "app_fixture.h"

#include "api/reply.h"
#include "models/product.h"
#include "screens/dashboard/domain/components/dns_record_tile.h"
#include "screens/dashboard/gameserver/game_server_reinstall_screen.h"
#include "screens/dashboard/rootserver/kvm_backups_screen.h"
#include "screens/dashboard/rootserver/kvm_firewall_screen.h"
#include "screens/dashboard/rootserver/kvm_metrics_screen.h"

#include <QLabel>
#include <QPointer>

#include <cmath>

namespace {

void readNumbers(const api::Json &value)
{
    if (const std::optional<double> n = api::numberOf(value))
        fuzz::check(std::isfinite(*n) && std::fabs(*n) <= api::kMaxFigure, "a figure in range");
    if (const std::optional<double> n = api::amountOf(value))
        fuzz::check(std::isfinite(*n) && std::fabs(*n) <= api::kMaxAmount, "an amount in range");
    if (const std::optional<qint64> id = api::integerOf(value)) {
        // Only integers and texts of digits are ids.
        fuzz::check(value.is_number_integer() || value.is_string(), "an id of an id's kind");
        if (value.is_string())
            fuzz::check(api::integerOfText(api::textOf(value)) == id, "an id read the same from its text");
    }
    fuzz::check(std::isfinite(Produkt::fromJson(value).price), "a finite price");
}

void readRow(const api::Json &row)
{
    readNumbers(row);
    if (row.is_object())
        for (const auto &[key, member] : row.items())
            readNumbers(member);

    // Firewall rule: a position only from an integer or a text of digits.
    const std::optional<qint64> pos = KvmFirewallScreen::positionOf(row);
    if (pos)
        fuzz::check(row.is_object() && row.contains("pos"), "a position from pos");
    (void)KvmFirewallScreen::summary(row);
    (void)KvmFirewallScreen::isEnabledValue(row);

    // Backup: the date and the size print short whatever came.
    const api::Json ctime = row.is_object() && row.contains("ctime") ? row["ctime"] : row;
    if (const std::optional<qint64> seconds = api::wholeNumber(ctime))
        fuzz::check(KvmBackupsScreen::_formatDate(*seconds).size() <= 16, "a short backup date",
                    KvmBackupsScreen::_formatDate(*seconds));
    if (const std::optional<double> bytes = api::numberOf(ctime))
        fuzz::check(KvmBackupsScreen::_formatSize(*bytes).size() <= 24, "a short backup size",
                    KvmBackupsScreen::_formatSize(*bytes));

    // Metrics figures and the uptime.
    fuzz::check(KvmMetricsScreen::fixed(api::numberOf(ctime), 1).size() <= 24, "a short figure");
    if (const std::optional<qint64> seconds = api::wholeNumber(ctime))
        fuzz::check(KvmMetricsScreen::_formatUptime(*seconds).size() <= 40, "a short uptime");

    // DNS record and reinstall variable: no id or key is made up.
    const DnsRecord record = DnsRecord::fromJson(row);
    if (record.hasId())
        fuzz::check(row.is_object() && row.contains("id") && !row["id"].is_null(), "a record id from id");
    (void)GameServerReinstallScreen::_keyOf(row);
    (void)GameServerReinstallScreen::_labelOf(row);
}

// One metrics screen per process, fed every input as a reading.
void readStatus(const api::Json &status)
{
    fuzz::rootView();
    static QPointer<KvmMetricsScreen> screen;
    if (!screen)
        screen = new KvmMetricsScreen;
    screen->_recordSample(status);
    for (const QList<double> *history : {&screen->cpuHistory(), &screen->memoryHistory()}) {
        fuzz::check(history->size() <= KvmMetricsScreen::kHistory, "a bounded history");
        for (double v : *history)
            fuzz::check(std::isfinite(v) && std::fabs(v) <= api::kMaxFigure, "a finite reading");
    }
    for (const QLabel *label : screen->findChildren<QLabel *>()) {
        // Texts shown as sent (cores, megabytes) may be long; figures may not.
        if (label->objectName().endsWith(QLatin1String("Value")) || label->objectName() == QLatin1String("metricsUptime")
            || label->objectName().startsWith(QLatin1String("metricsNet")))
            fuzz::check(label->text().size() <= 40, "a short figure on the card", label->text());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    const api::Json json = api::parseJson(fuzz::bytes(data, size));
    readRow(json);
    readStatus(json);
    if (json.is_array() || json.is_object()) {
        for (const api::Json &element : json) {
            readRow(element);
            readStatus(element);
        }
    }
    return 0;
}
