/*
 * Shows live server metrics: CPU and memory cards with line charts, a disk card with a usage bar,
 * and rows for uptime, network and traffic. `_load` runs once at construction and on
 * pull-to-refresh; a timer runs `_poll` between them, and both fetch the same status. Each request
 * takes a number from `m_sent`, and a reply is recorded only if its number exceeds `m_recorded`,
 * so an older reply never overwrites a newer one. Recording stores the status, appends CPU and
 * memory to bounded histories and charts, and redraws every figure through `showStatus`.
 */
#include "screens/dashboard/rootserver/kvm_metrics_screen.h"

#include "api/reply.h"
#include "main.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/clock.h"
#include "ui/list_view.h"
#include "ui/navigator.h"
#include "ui/plain_text.h"
#include "ui/row_model.h"
#include "widget/line_chart.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using Json = nlohmann::ordered_json;

namespace {

// Looks up `object[group][key]` without throwing. It returns null when any level is missing or is
// not an object, otherwise a pointer into `object`.
const Json *member(const Json &object, const char *group, const char *key)
{
    if (!object.is_object() || !object.contains(group) || !object[group].is_object() || !object[group].contains(key))
        return nullptr;
    return &object[group][key];
}

// A figure of the status; none when absent, not a number or out of range.
std::optional<double> number(const Json &status, const char *group, const char *key)
{
    const Json *v = member(status, group, key);
    return v ? api::numberOf(*v) : std::nullopt;
}

QString text(const Json &status, const char *group, const char *key)
{
    // A missing value yields empty text, so a heading reads e.g. "CPU ( Kerne)".
    const Json *v = member(status, group, key);
    // Shown in the one-line headings.
    return v ? ui::oneLineText(api::textOf(*v)) : QString();
}

// The disk bar: 8 high on the track colour, filled to a fraction.
class UsageBar : public QWidget {
public:
    UsageBar() { setFixedHeight(8); }
    void set(double fraction, const QColor &color)
    {
        // Clamping keeps the fill inside the track, e.g. 1.3 becomes 1 and -0.2 becomes 0, which
        // draws no fill.
        fraction = std::clamp(fraction, 0.0, 1.0);
        // An unchanged fraction and colour skip the repaint; polling sets the same value often.
        if (fraction == m_fraction && color == m_color)
            return;
        m_fraction = fraction;
        m_color = color;
        update();
    }
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x17, 0x18, 0x1C));
        p.drawRoundedRect(rect(), 4, 4);
        if (m_fraction > 0) {
            p.setBrush(m_color);
            // The fill width is proportional, e.g. a 200 px bar at 0.25 fills 50 px.
            p.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), 4, 4);
        }
    }

private:
    double m_fraction = 0;
    QColor m_color;
};

// Hands the card's new layout back through `col`, so the caller can fill it.
QFrame *cardFrame(QVBoxLayout *&col, const char *name)
{
    auto *card = new QFrame;
    card->setObjectName(QLatin1String(name));
    card->setProperty("role", "card");
    col = new QVBoxLayout(card);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    return card;
}

} // namespace

// One metric card: icon, heading, the current value at the right, and below
// either the chart (with its "collecting" note) or the bar.
struct KvmMetricsScreen::Card {
    QFrame *frame = nullptr;
    QLabel *heading = nullptr;
    QLabel *value = nullptr;
    LineChart *chart = nullptr;
    QLabel *collecting = nullptr;
    QStackedLayout *chartStack = nullptr;
    UsageBar *bar = nullptr;

    // With `withChart`, an 80 px stack holds the "collecting" note at index 0 and the chart at
    // index 1; otherwise only a bar is built. Exactly one of `chart` and `bar` is non-null.
    Card(const QString &icon, const char *name, bool withChart)
    {
        QVBoxLayout *col;
        frame = cardFrame(col, name);
        auto *top = new QHBoxLayout;
        top->setSpacing(10);
        top->addWidget(new ui::IconLabel(icon, 22, theme::kAccent));
        heading = new QLabel;
        heading->setObjectName(QLatin1String(name) + QStringLiteral("Heading"));
        heading->setFont(theme::font(theme::kBodyFamily, 600, 14));
        top->addWidget(heading, 1);
        value = new QLabel;
        value->setObjectName(QLatin1String(name) + QStringLiteral("Value"));
        value->setFont(theme::font(theme::kBodyFamily, 700, 15));
        top->addWidget(value);
        col->addLayout(top);
        if (withChart) {
            auto *box = new QWidget;
            box->setFixedHeight(80);
            chartStack = new QStackedLayout(box);
            collecting = new QLabel(QStringLiteral("Sammle Live-Daten …"));
            collecting->setObjectName(QLatin1String(name) + QStringLiteral("Collecting"));
            collecting->setAlignment(Qt::AlignCenter);
            collecting->setStyleSheet(
                QStringLiteral("color: %1; font-size: 12px;").arg(theme::css(theme::white(0.54))));
            chartStack->addWidget(collecting);
            chart = new LineChart;
            chart->setObjectName(QLatin1String(name) + QStringLiteral("Chart"));
            // Charts plot percentages, so their range is fixed at 0 to 100 and they keep the same
            // number of points as the histories.
            chart->setCapacity(kHistory);
            chart->setRange(0, 100);
            chart->setSmoothness(0.35);
            chart->setLineWidth(2);
            chart->setFillOpacity(0.15);
            chartStack->addWidget(chart);
            col->addWidget(box);
        } else {
            bar = new UsageBar;
            bar->setObjectName(QLatin1String(name) + QStringLiteral("Bar"));
            col->addWidget(bar);
        }
    }

    // For example, 72.4 gives "72%" in amber and a bar at 0.724. No figure gives a grey dash and
    // an empty bar.
    void setValue(std::optional<double> percent)
    {
        const QColor color = percent ? loadColor(*percent) : theme::white(0.54);
        value->setText(percent ? fixed(*percent, 0) + QLatin1Char('%') : QStringLiteral("–"));
        value->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(color)));
        if (chart)
            chart->setColor(color);
        if (bar)
            bar->set(percent.value_or(0) / 100.0, color);
    }
    // A line needs at least two points; until then the "collecting" note is shown.
    void showChart(bool enough) { chartStack->setCurrentIndex(enough ? 1 : 0); }
};

namespace {

// Returns the value label, which `showStatus` fills on each status.
QLabel *figureRow(QVBoxLayout *col, const QString &icon, const QString &label, const char *name)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new ui::IconLabel(icon, 20, theme::white(0.54)));
    auto *l = new QLabel(label);
    l->setProperty("muted", true);
    row->addWidget(l, 1);
    auto *value = new QLabel;
    value->setObjectName(QLatin1String(name));
    value->setFont(theme::font(theme::kBodyFamily, 600, 14));
    row->addWidget(value);
    col->addLayout(row);
    return value;
}

} // namespace

KvmMetricsScreen::~KvmMetricsScreen() = default;

KvmMetricsScreen::KvmMetricsScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Live-Metriken"), .maxWidth = theme::kProductColumn, .scrolls = false, .margins = {}}, parent)
{
    setObjectName(QStringLiteral("kvmMetricsScreen"));
    // One extra slot, because a sample is appended before the oldest is removed.
    m_cpu.reserve(kHistory + 1);
    m_memory.reserve(kHistory + 1);

    auto *cards = new QWidget;
    auto *col = new QVBoxLayout(cards);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    m_cpuCard = std::make_unique<Card>(QStringLiteral("memory"), "metricsCpu", true);
    m_memoryCard = std::make_unique<Card>(QStringLiteral("developer_board"), "metricsMemory", true);
    m_diskCard = std::make_unique<Card>(QStringLiteral("storage"), "metricsDisk", false);
    col->addWidget(m_cpuCard->frame);
    col->addWidget(m_memoryCard->frame);
    col->addWidget(m_diskCard->frame);
    QVBoxLayout *figures;
    col->addWidget(cardFrame(figures, "metricsFigures"));
    m_uptime = figureRow(figures, QStringLiteral("timer"), QStringLiteral("Uptime"), "metricsUptime");
    m_netIn = figureRow(figures, QStringLiteral("arrow_downward"), QStringLiteral("Netzwerk (eingehend)"), "metricsNetIn");
    m_netOut = figureRow(figures, QStringLiteral("arrow_upward"), QStringLiteral("Netzwerk (ausgehend)"), "metricsNetOut");
    m_traffic = figureRow(figures, QStringLiteral("swap_vert"), QStringLiteral("Traffic (Monat)"), "metricsTraffic");

    m_list = new ui::ListView;
    m_list->setObjectName(QStringLiteral("kvmMetricsList"));
    // No rows: the cards are the list's header, so pull-down works on them.
    m_list->setModel(new ui::RowModel<QString>([](const QString &s) { return s; }, {}, this));
    m_list->setHeader(cards);
    content()->addWidget(m_list, 1);
    connect(m_list, &ui::ListView::refreshRequested, this, [this] { _load(); });

    // The poll interval is passed through the UI clock's scaling.
    m_timer.setInterval(ui::clock::scaled(kPollMs));
    connect(&m_timer, &QTimer::timeout, this, [this] { _poll(); });
    // Leaving the screen ends the polling at once, not at the next tick.
    connect(&ui::Navigator::instance(), &ui::Navigator::currentChanged, this, [this] {
        if (!isOpen())
            m_timer.stop();
    });
    _load();
    m_timer.start();
}

// Thresholds are inclusive at the top: 90 is red, 89.9 and 70 are amber, and 69.9 is green.
QColor KvmMetricsScreen::loadColor(double p)
{
    if (p >= 90)
        return theme::kRed;
    if (p >= 70)
        return theme::kAmber;
    return theme::kGreen;
}

QString KvmMetricsScreen::fixed(std::optional<double> figure, int decimals)
{
    if (!figure)
        return QStringLiteral("–");
    const double value = *figure;
    const double scale = std::pow(10.0, decimals);
    // Rounds half away from zero at the given decimals, e.g. 2.45 with one decimal gives 2.5.
    double rounded = std::round(value * scale) / scale;
    // -0.04 with one decimal rounds to -0.0, which compares equal to 0 and is replaced by +0, so
    // it prints "0.0".
    if (rounded == 0)
        rounded = 0; // no "-0"
    return QString::number(rounded, 'f', decimals);
}

QString KvmMetricsScreen::_formatUptime(qint64 s)
{
    // For example, 93784 s gives 1 day and 2 hours, "1 Tage, 2 Std.", while 3725 s gives "1 Std.,
    // 2 Min."; minutes are shown only below a day.
    const qint64 days = s / 86400;
    const qint64 hours = (s % 86400) / 3600;
    const qint64 minutes = (s % 3600) / 60;
    if (days >= 1)
        return QStringLiteral("%1 Tage, %2 Std.").arg(days).arg(hours);
    return QStringLiteral("%1 Std., %2 Min.").arg(hours).arg(minutes);
}

void KvmMetricsScreen::_recordSample(const Json &status)
{
    // A reading without a usable figure adds nothing to that history.
    if (const std::optional<double> cpu = number(status, "cpu", "usage_percent")) {
        m_cpu.append(*cpu);
        // Keeps at most `kHistory` samples by dropping the oldest; the chart keeps its own copy,
        // capped by its capacity.
        if (m_cpu.size() > kHistory)
            m_cpu.removeFirst();
        m_cpuCard->chart->append(*cpu);
    }
    if (const std::optional<double> memory = number(status, "memory", "usage_percent")) {
        m_memory.append(*memory);
        if (m_memory.size() > kHistory)
            m_memory.removeFirst();
        m_memoryCard->chart->append(*memory);
    }
    showStatus();
}

void KvmMetricsScreen::showStatus()
{
    // Nothing is shown before the first successful reply.
    if (!m_status)
        return;
    const Json &s = *m_status;
    m_cpuCard->heading->setText(QStringLiteral("CPU (") + text(s, "cpu", "cores") + QStringLiteral(" Kerne)"));
    m_cpuCard->setValue(number(s, "cpu", "usage_percent"));
    m_cpuCard->showChart(m_cpu.size() >= 2);
    m_memoryCard->heading->setText(QStringLiteral("RAM (") + text(s, "memory", "used_mb") + QStringLiteral(" / ")
                                   + text(s, "memory", "max_mb") + QStringLiteral(" MB)"));
    m_memoryCard->setValue(number(s, "memory", "usage_percent"));
    m_memoryCard->showChart(m_memory.size() >= 2);
    m_diskCard->heading->setText(QStringLiteral("Festplatte (") + text(s, "disk", "used_mb") + QStringLiteral(" / ")
                                 + text(s, "disk", "max_mb") + QStringLiteral(" MB)"));
    m_diskCard->setValue(number(s, "disk", "usage_percent"));
    // Uptime must be a whole number; anything else shows a dash.
    const std::optional<qint64> uptime =
        s.is_object() && s.contains("uptime") ? api::wholeNumber(s["uptime"]) : std::nullopt;
    m_uptime->setText(uptime ? _formatUptime(*uptime) : QStringLiteral("–"));
    // The unit is added only when the figure exists, so a missing one shows just "–".
    auto megabytes = [](std::optional<double> mb) { return mb ? fixed(mb, 1) + QStringLiteral(" MB") : fixed(mb, 1); };
    m_netIn->setText(megabytes(number(s, "network", "netin_mb")));
    m_netOut->setText(megabytes(number(s, "network", "netout_mb")));
    // Used traffic is shown with one decimal and the limit with none, and both carry one "GB" at
    // the end.
    m_traffic->setText(fixed(number(s, "traffic", "used_gb"), 1) + QStringLiteral(" / ")
                       + fixed(number(s, "traffic", "max_gb"), 0) + QStringLiteral(" GB"));
}

bool KvmMetricsScreen::isLoading() const
{
    return m_list->isLoadInFlight();
}

bool KvmMetricsScreen::hasFailed() const
{
    return m_list->state() == ui::ListView::State::Failed;
}

QCoro::Task<void> KvmMetricsScreen::_load()
{
    QPointer<KvmMetricsScreen> self(this);
    m_list->setLoading();
    QPointer<Tavrel> t(::tavrel);
    // The number is taken before the await, so a poll sent later gets a higher one.
    const quint64 seq = ++m_sent;
    // Not inside a conditional expression: GCC 12 mishandles co_await there.
    std::optional<Json> status;
    if (t)
        status = co_await t->getKvmStatus(t->productId);
    if (!self || !self->isOpen())
        co_return;
    // A failed load clears the stored status, but the histories and charts keep their samples.
    if (!status) {
        m_status.reset();
        m_list->setFailed(QStringLiteral("Live-Daten konnten nicht geladen werden."));
        co_return;
    }
    // A reply that is not newer than the last recorded one is dropped, e.g. load #5 returns after
    // poll #6 was recorded. The list still leaves its loading state.
    if (seq > m_recorded) {
        m_recorded = seq;
        m_status = *status;
        _recordSample(*status);
    }
    m_list->showRows();
}

QCoro::Task<void> KvmMetricsScreen::_poll()
{
    // A tick on a closed screen stops the timer, in case the navigator signal was missed.
    if (!isOpen()) {
        m_timer.stop();
        co_return;
    }
    // A slow server gets no second request on top of the first, nor on top
    // of the screen's own load.
    if (m_pollInFlight || m_list->isLoadInFlight())
        co_return;
    QPointer<KvmMetricsScreen> self(this);
    QPointer<Tavrel> t(::tavrel);
    if (!t)
        co_return;
    // Set before the await and cleared after it, so ticks during a slow request return early.
    m_pollInFlight = true;
    const quint64 seq = ++m_sent;
    const std::optional<Json> status = co_await t->getKvmStatus(t->productId);
    // If the screen is gone, nothing is touched, including the in-flight flag.
    if (!self)
        co_return;
    m_pollInFlight = false;
    // A failed poll leaves the last figures on screen. A reply older than one already recorded is
    // dropped.
    if (!self->isOpen() || !status || seq <= m_recorded)
        co_return;
    m_recorded = seq;
    m_status = *status;
    _recordSample(*status);
}
