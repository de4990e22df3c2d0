#include "screens/dashboard/rootserver/kvm_backups_screen.h"

#include "api/reply.h"
#include "main.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/max_content_width.h"
#include "widget/backup_list.h"

#include <QDateTime>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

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
    if (unixSeconds < kFirst || unixSeconds > kLast)
        return QStringLiteral("–");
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

namespace {

// Nearest value, halves away from zero, with a decimal point.
QString fixed(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return QString::number(std::round(value * scale) / scale, 'f', decimals);
}

} // namespace

QString KvmBackupsScreen::_formatSize(double bytes)
{
    const double mb = bytes / 1024 / 1024;
    if (mb >= 1024)
        return fixed(mb / 1024, 1) + QStringLiteral(" GB");
    return fixed(mb, 0) + QStringLiteral(" MB");
}

namespace {

// Outside the coroutine: loops over a reply are plain code.
QList<BackupRow> rowsOf(const Json &backups)
{
    QList<BackupRow> rows;
    if (!backups.is_array())
        return rows;
    int i = 0;
    for (const Json &b : backups) {
        BackupRow r;
        const Json ctime = b.is_object() && b.contains("ctime") ? b["ctime"] : Json();
        const Json size = b.is_object() && b.contains("size") ? b["size"] : Json();
        const std::optional<qint64> seconds = api::wholeNumber(ctime);
        const std::optional<double> bytes = size.is_number() ? api::numberOf(size) : std::nullopt;
        r.title = seconds ? KvmBackupsScreen::_formatDate(*seconds) : QStringLiteral("–");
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
    QPointer<KvmBackupsScreen> self(this);
    m_loading = true;
    m_failed = false;
    const int load = m_list->setLoading();
    QPointer<Tavrel> t(::tavrel);
    // Not inside a conditional expression: GCC 12 mishandles co_await there.
    std::optional<Json> backups;
    if (t)
        backups = co_await t->getKvmBackups(t->productId);
    if (!self || !self->isOpen() || !m_list->isLatestLoad(load))
        co_return;
    m_list->setBackups(backups ? rowsOf(*backups) : QList<BackupRow>());
    m_failed = !backups;
    m_loading = false;
    if (m_failed)
        m_list->showLoadFailed();
    else
        m_list->showRows();
}
