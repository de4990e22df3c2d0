/*
 * Shows the server's backups as a read-only card list, one card per backup entry in the reply. The
 * page builds a BackupList, runs `_load` once at construction and again on each pull-to-refresh.
 * `_load` fetches the backups through `screens::loadList` and converts the reply with `rowsOf`.
 * `rowsOf` uses the static date and size formatters for each row's title and subtitle.
 */
#include "screens/dashboard/rootserver/kvm_backups_screen.h"

#include "api/reply.h"
#include "main.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "ui/byte_size.h"
#include "theme/app_theme.h"
#include "ui/max_content_width.h"
#include "widget/backup_list.h"

#include <QDateTime>
#include <QVBoxLayout>

using Json = nlohmann::ordered_json;

KvmBackupsScreen::KvmBackupsScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Backups"), .maxWidth = 0, .scrolls = false, .margins = {}}, parent)
{
    setObjectName(QStringLiteral("kvmBackupsScreen"));
    // Read-only: backups are started from the product screen.
    m_list = new BackupList;
    m_list->setObjectName(QStringLiteral("kvmBackupList"));
    m_list->setEmptyTop(120);
    m_list->setMaxContentWidth(theme::kListColumn);
    content()->addWidget(m_list, 1);
    // Each refresh request starts a new `_load`; the returned task is not kept.
    connect(m_list, &ui::ListView::refreshRequested, this, [this] { _load(); });
    _load();
}

ui::RowModel<ui::Card> *KvmBackupsScreen::model() const
{
    return m_list->cards();
}

QString KvmBackupsScreen::_formatDate(qint64 unixSeconds)
{
    // Only the years 1 to 9999 make a date of four digits; beyond them
    // (and in milliseconds beyond 64 bits) there is none to show.
    constexpr qint64 kFirst = -62135596800; // 0001-01-01T00:00:00Z
    constexpr qint64 kLast = 253402300799;  // 9999-12-31T23:59:59Z
    // Out-of-range times show the same dash as a missing time, so a malformed `ctime` never
    // reaches QDateTime.
    if (unixSeconds < kFirst || unixSeconds > kLast)
        return QStringLiteral("–");
    // Converted in local time; day, month, hour and minute are padded to two digits, so day 5,
    // month 3, hour 9, minute 7 give "05.03.<year> 09:07".
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(unixSeconds * 1000, Qt::LocalTime);
    const QDate d = t.date();
    const QTime h = t.time();
    return QStringLiteral("%1.%2.%3 %4:%5")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year())
        .arg(h.hour(), 2, 10, QLatin1Char('0'))
        .arg(h.minute(), 2, 10, QLatin1Char('0'));
}

QString KvmBackupsScreen::_formatSize(double bytes)
{
    return ui::byteSizeText(bytes, ui::SizeSteps::megabytes);
}

namespace {

// Outside the coroutine: loops over a reply are plain code.
QList<BackupRow> rowsOf(const Json &backups)
{
    QList<BackupRow> rows;
    // A reply that is not an array yields no rows, which the list shows as empty.
    if (!backups.is_array())
        return rows;
    int i = 0;
    for (const Json &b : backups) {
        BackupRow r;
        const Json ctime = b.is_object() && b.contains("ctime") ? b["ctime"] : Json();
        const Json size = b.is_object() && b.contains("size") ? b["size"] : Json();
        const std::optional<qint64> seconds = api::wholeNumber(ctime);
        // Only a JSON number counts as a size; a size sent as text shows as "–".
        const std::optional<double> bytes = size.is_number() ? api::numberOf(size) : std::nullopt;
        r.title = seconds ? KvmBackupsScreen::_formatDate(*seconds) : QStringLiteral("–");
        // A non-object entry still becomes a card, reading "– · " with an empty format.
        r.subtitle = (bytes ? KvmBackupsScreen::_formatSize(*bytes) : QStringLiteral("–"))
            + QStringLiteral(" · ") + (b.is_object() ? api::textOf(b, "format") : QString());
        // Backups have no id of their own; time and volume name one.
        r.key = api::textOf(ctime) + QLatin1Char('/') + (b.is_object() ? api::textOf(b, "volid") : QString())
            + QLatin1Char('/') + QString::number(i++);
        rows << r;
    }
    return rows;
}

} // namespace

QCoro::Task<void> KvmBackupsScreen::_load()
{
    auto loading = screens::loadList(
        this, m_list, [](Tavrel &t) { return t.getKvmBackups(t.productId); },
        [this](const Json &backups) { m_list->setBackups(rowsOf(backups)); });
    co_await loading;
}
