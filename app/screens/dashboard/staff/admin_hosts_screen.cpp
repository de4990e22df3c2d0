/*
 * Shows the staff's live view of host usage. AdminHostsScreen loads the admin host list through
 * the global tavrel object and switches a stacked layout between four pages: loading, failed,
 * empty and cards. It keeps one HostCard per host in list order and updates the cards in place.
 * Each HostCard shows a status badge, the name, a resource count, three StatBars and one row per
 * resource from the four kKinds lists. A repeating timer starts silent reloads, skipping a tick
 * while a load is in flight. A generation counter drops any answer that a newer load has
 * overtaken.
 */
#include "screens/dashboard/staff/admin_hosts_screen.h"

#include "api/reply.h"
#include "main.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/clock.h"
#include "ui/elided_label.h"
#include "ui/list_view.h"
#include "ui/plain_text.h"
#include "ui/spinner.h"
#include "widget/icon_badge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

// One usage bar: caption, the bar on its track, the figure.
class StatBar : public QWidget {
public:
    // The bar is a plain child widget with nothing drawn by itself; this object's event filter
    // paints it, so StatBar needs no subclass for the track.
    explicit StatBar(const QString &caption, QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        m_caption = new QLabel(caption);
        m_caption->setFont(theme::font(theme::kBodyFamily, 400, 11));
        m_caption->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
        v->addWidget(m_caption);
        v->addSpacing(4);
        m_bar = new QWidget;
        m_bar->setFixedHeight(6);
        m_bar->installEventFilter(this);
        v->addWidget(m_bar);
        v->addSpacing(2);
        m_figure = new QLabel;
        m_figure->setObjectName(QStringLiteral("hostStatFigure"));
        m_figure->setFont(theme::font(theme::kBodyFamily, 600, 11));
        v->addWidget(m_figure);
        // Starts with no value, so the figure reads as the en dash in faint white and the bar
        // shows only its track.
        setValue(std::nullopt);
    }

    // The colour comes from the unrounded value, so 89.6 is shown as "90%" but stays amber because
    // it is still below 90.
    void setValue(std::optional<double> value)
    {
        m_value = value;
        const QColor color = hostLoadColor(value);
        m_figure->setText(hostLoadFigure(value));
        m_figure->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(color)));
        m_bar->update();
    }
    std::optional<double> value() const { return m_value; }
    QString figure() const { return m_figure->text(); }
    // Fraction of the track to fill, clamped to 0..1: 46 gives 0.46, 150 gives 1.0, -5 and an
    // absent value give 0.
    double fill() const { return m_value ? qBound(0.0, *m_value / 100.0, 1.0) : 0.0; }

protected:
    // Returning true consumes the bar's paint event, so nothing else paints over the track and
    // fill drawn here.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_bar && event->type() == QEvent::Paint) {
            QPainter p(m_bar);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            const QRectF track(m_bar->rect());
            p.setBrush(theme::kBackground);
            p.drawRoundedRect(track, 3, 3);
            const double part = fill();
            // With a zero fill only the track is drawn, so an empty or absent value shows no
            // sliver of colour.
            if (part > 0) {
                p.setBrush(hostLoadColor(m_value));
                p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * part, track.height()), 3, 3);
            }
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    std::optional<double> m_value;
    QLabel *m_caption;
    QWidget *m_bar;
    QLabel *m_figure;
};

namespace {

// Plain text format makes names from the host data show literally and never as rich text.
QLabel *plainLabel(const QString &text = {})
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Returns the array under key, or one shared static empty array when the key is missing or holds
// no array. Callers can then iterate and compare without checks, and the returned reference never
// dangles.
const api::Json &listOf(const api::Json &host, const char *key)
{
    static const api::Json empty = api::Json::array();
    const auto it = host.find(key);
    return it != host.end() && it->is_array() ? *it : empty;
}

// A missing key or a value that is not a number gives no value, which the bar shows as the dash.
std::optional<double> percentOf(const api::Json &stats, const char *key)
{
    const auto it = stats.find(key);
    if (it == stats.end() || !it->is_number())
        return std::nullopt;
    return api::numberOf(*it); // within range, so the rounded figure stays short
}

// The resource kinds in the order their lines are shown.
struct Kind {
    // JSON key of the host's array for this kind; label is the key read from each entry for the
    // row text, and icon is the icon name for the row.
    const char *list;
    const char *label;
    const char *icon;
};
// This order fixes both the order of the rows on a card and the lists that setHost compares.
constexpr Kind kKinds[] = {
    {"kvm_servers", "hostname", "computer"},
    {"game_servers", "name", "sports_esports"},
    {"paperless_instances", "subdomain", "description"},
    {"matrix_instances", "subdomain", "forum"},
};

// A 7 by 7 filled circle in one fixed colour; color() lets the colour be read back.
class StatusDot : public QWidget {
public:
    explicit StatusDot(const QColor &color) : m_color(color) { setFixedSize(7, 7); }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(rect());
    }

private:
    QColor m_color;
};

// The label and the customer each get stretch factor 1, so they split the free width and elide.
// The dot is added only when the resource has a status.
QWidget *resourceRow(const QString &icon, const QString &label, const QString &customer,
                     const std::optional<QString> &status)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("hostResource"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 3, 0, 3);
    h->setSpacing(0);
    auto *iconLabel = new QLabel;
    iconLabel->setPixmap(icons::icon(icon, theme::white(0.38), 14).pixmap(14, 14));
    iconLabel->setFixedSize(14, 14);
    // The icon name is part of the object name, so the kind of each row can be told apart by name.
    iconLabel->setObjectName(QStringLiteral("hostResourceIcon_") + icon);
    h->addWidget(iconLabel);
    h->addSpacing(8);
    auto *name = new ui::ElidedLabel(label);
    name->setObjectName(QStringLiteral("hostResourceLabel"));
    name->setFont(theme::font(theme::kBodyFamily, 400, 12));
    h->addWidget(name, 1);
    auto *owner = new ui::ElidedLabel(customer);
    owner->setObjectName(QStringLiteral("hostResourceCustomer"));
    owner->setFont(theme::font(theme::kBodyFamily, 400, 11));
    owner->setColor(theme::white(0.38));
    h->addWidget(owner, 1);
    if (status) {
        h->addSpacing(6);
        auto *dot = new StatusDot(hostResourceColor(*status));
        dot->setObjectName(QStringLiteral("hostResourceDot"));
        h->addWidget(dot, 0, Qt::AlignVCenter);
    }
    return row;
}

// Sums the lengths of the four lists; a missing or non-array list adds 0, but non-object entries
// inside a list still count.
int resourceCount(const api::Json &host)
{
    int n = 0;
    for (const Kind &kind : kKinds)
        n += int(listOf(host, kind.list).size());
    return n;
}

// Puts the text between two stretches so it sits centred. When retry is non-null, a button is
// created and handed back through it for the caller to connect; a null retry gives no button.
QWidget *messagePage(const QString &text, QPushButton **retry)
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->addStretch();
    QLabel *label = plainLabel(text);
    label->setAlignment(Qt::AlignCenter);
    v->addWidget(label);
    if (retry) {
        v->addSpacing(12);
        *retry = new QPushButton(QStringLiteral("Erneut versuchen"));
        (*retry)->setObjectName(QStringLiteral("adminHostsRetry"));
        v->addWidget(*retry, 0, Qt::AlignHCenter);
    }
    v->addStretch();
    return page;
}

// widgetResizable makes the inner widget follow the viewport width, and with neither background
// filled the page behind shows through.
ui::RefreshScrollArea *makeScrollArea(QWidget *inner)
{
    auto *area = new ui::RefreshScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    inner->setAutoFillBackground(false);
    area->setWidget(inner);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

} // namespace

// Thresholds on the unrounded value: 90 and up is red, 70 up to below 90 amber, and anything lower
// green. For example, 70 is amber and 69.9 is green.
QColor hostLoadColor(std::optional<double> percent)
{
    if (!percent)
        return theme::white(0.24);
    if (*percent >= 90)
        return theme::kRed;
    if (*percent >= 70)
        return theme::kAmber;
    return theme::kGreen;
}

// Nothing is clamped: 45.5 gives "46%", -0.3 gives "0%" and 150 gives "150%", even though the bar
// is then simply full.
QString hostLoadFigure(std::optional<double> percent)
{
    if (!percent)
        return QStringLiteral("–");
    // Halves away from zero; values just below zero round to 0, not -0.
    double rounded = std::round(*percent);
    if (rounded == 0)
        rounded = 0;
    return QString::number(rounded, 'f', 0) + QStringLiteral("%");
}

// Only the exact text "active" is green; every other status, the empty one included, is amber.
QColor hostResourceColor(const QString &status)
{
    return status == QLatin1String("active") ? theme::kGreen : theme::kAmber;
}

// The badge is not built here; setHost inserts it at the front of m_top on its first call.
HostCard::HostCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("hostCard"));
    setProperty("role", "card");
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(0);
    m_top = new QHBoxLayout;
    m_top->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_name = plainLabel();
    m_name->setObjectName(QStringLiteral("hostName"));
    m_name->setFont(theme::font(theme::kBodyFamily, 700, 15));
    m_count = plainLabel();
    m_count->setObjectName(QStringLiteral("hostResourceCount"));
    m_count->setFont(theme::font(theme::kBodyFamily, 400, 12));
    m_count->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
    titles->addWidget(m_name);
    titles->addWidget(m_count);
    m_top->addLayout(titles, 1);
    v->addLayout(m_top);
    v->addSpacing(16);
    auto *bars = new QHBoxLayout;
    bars->setSpacing(12);
    for (const char *caption : {"CPU", "RAM", "Disk"}) {
        auto *bar = new StatBar(QString::fromLatin1(caption));
        bar->setObjectName(QStringLiteral("hostStat_") + QString::fromLatin1(caption));
        bars->addWidget(bar, 1);
        // Order matters: setHost writes cpu, memory_percent and disk_percent to indices 0, 1 and
        // 2.
        m_bars << bar;
    }
    v->addLayout(bars);
    m_divider = new QWidget;
    auto *dv = new QVBoxLayout(m_divider);
    dv->setContentsMargins(0, 16, 0, 8);
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(theme::css(theme::kBorder)));
    dv->addWidget(line);
    v->addWidget(m_divider);
    m_resources = new QWidget;
    m_resources->setObjectName(QStringLiteral("hostResources"));
    m_resourceLayout = new QVBoxLayout(m_resources);
    m_resourceLayout->setContentsMargins(0, 0, 0, 0);
    m_resourceLayout->setSpacing(0);
    v->addWidget(m_resources);
}

// The early return needs an existing badge, so the first call always builds the card, even when
// host equals the default m_host.
void HostCard::setHost(const nlohmann::ordered_json &host)
{
    // A refresh with the same data touches nothing.
    if (m_badge && host == m_host)
        return;
    // Up needs status to be present, a string, and equal to "up"; any other value or none at all
    // gives the red badge.
    const bool up = api::textOf(host, "status") == QLatin1String("up")
        && host.contains("status") && host["status"].is_string();
    const QColor badgeColor = up ? theme::kGreen : theme::kRed;
    // The badge is replaced only on the first call or when the colour flips, and the new one goes
    // back to position 0.
    if (!m_badge || m_badge->color() != badgeColor) {
        delete m_badge;
        m_badge = new IconBadge(QStringLiteral("dns"), badgeColor, 40);
        m_badge->setObjectName(QStringLiteral("hostBadge"));
        m_top->insertWidget(0, m_badge, 0, Qt::AlignTop);
    }
    m_name->setText(ui::oneLineText(api::textOf(host, "name")));
    const int n = resourceCount(host);
    m_count->setText(QString::number(n) + QStringLiteral(" Ressourcen"));
    const auto statsIt = host.find("stats");
    // A missing or non-object stats value is treated as an empty object, so all three bars show
    // the dash.
    const api::Json stats = statsIt != host.end() && statsIt->is_object() ? *statsIt : api::Json::object();
    m_bars.at(0)->setValue(percentOf(stats, "cpu"));
    m_bars.at(1)->setValue(percentOf(stats, "memory_percent"));
    m_bars.at(2)->setValue(percentOf(stats, "disk_percent"));

    // m_host starts as non-object, which forces a first build. After that, rows are rebuilt only
    // when one of the four lists differs, so a change in stats alone keeps the existing rows.
    bool sameResources = bool(m_host.is_object());
    for (const Kind &kind : kKinds)
        sameResources = sameResources && listOf(host, kind.list) == listOf(m_host, kind.list);
    if (!sameResources) {
        // Each item is removed from the layout and its widget deleted, which empties the list
        // before the rows are rebuilt.
        while (QLayoutItem *item = m_resourceLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const Kind &kind : kKinds) {
            for (const api::Json &r : listOf(host, kind.list)) {
                // A non-object entry still gets a row with just its kind's icon, so the rows match
                // the count in the header.
                if (!r.is_object()) {
                    m_resourceLayout->addWidget(resourceRow(QString::fromLatin1(kind.icon), {}, {}, std::nullopt));
                    continue;
                }
                const auto customer = r.find("customer");
                // The owner is shown only when customer is an object; otherwise the field stays
                // empty.
                const QString owner = customer != r.end() && customer->is_object() ? api::textOf(*customer, "name")
                                                                                     : QString();
                m_resourceLayout->addWidget(resourceRow(QString::fromLatin1(kind.icon), api::textOf(r, kind.label),
                                                        owner, api::optionalTextOf(r, "status")));
            }
        }
    }
    // With no resources the divider and the row area are hidden, so the card ends after the bars.
    m_divider->setVisible(n > 0);
    m_resources->setVisible(n > 0);
    // Stored last, so the next call compares against this data.
    m_host = host;
}

// The page does not scroll itself; its stacked pages are, in order, loading, failed, empty and
// cards.
AdminHostsScreen::AdminHostsScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Host-Auslastung"), .maxWidth = 0, .scrolls = false,
                       .margins = QMargins(0, 0, 0, 0)},
               parent)
{
    setObjectName(QStringLiteral("adminHostsScreen"));
    auto *stackHost = new QWidget;
    m_pages = new QStackedLayout(stackHost);
    content()->addWidget(stackHost, 1);

    m_loadingPage = new QWidget;
    auto *lp = new QVBoxLayout(m_loadingPage);
    lp->addStretch();
    lp->addWidget(new ui::Spinner(36), 0, Qt::AlignHCenter);
    lp->addStretch();
    m_pages->addWidget(m_loadingPage);

    QPushButton *retry = nullptr;
    m_failedPage = messagePage(QStringLiteral("Hosts konnten nicht geladen werden."), &retry);
    m_failedPage->setObjectName(QStringLiteral("adminHostsFailed"));
    m_pages->addWidget(m_failedPage);
    // retry is non-null here because messagePage was given its address. A retry runs a full load
    // with the loading page.
    connect(retry, &QPushButton::clicked, this, [this] { _load(); });

    auto *empty = new QWidget;
    auto *ev = new QVBoxLayout(empty);
    ev->setContentsMargins(16, 80, 16, 16);
    QLabel *emptyText = plainLabel(QStringLiteral("Keine Hosts gefunden."));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setProperty("muted", true);
    ev->addWidget(emptyText);
    ev->addStretch(1);
    m_emptyArea = makeScrollArea(empty);
    m_emptyArea->setObjectName(QStringLiteral("adminHostsEmpty"));
    m_pages->addWidget(m_emptyArea);

    auto *cards = new QWidget;
    m_cardLayout = new QVBoxLayout(cards);
    m_cardLayout->setContentsMargins(16, 16, 16, 16);
    m_cardLayout->setSpacing(10);
    m_cardLayout->addStretch(1);
    m_cardArea = makeScrollArea(cards);
    m_cardArea->setObjectName(QStringLiteral("adminHostsCards"));
    m_pages->addWidget(m_cardArea);
    for (ui::RefreshScrollArea *area : {m_emptyArea, m_cardArea})
        connect(area, &ui::RefreshScrollArea::refreshRequested, this, [this] { _load(); });

    _timer = new QTimer(this);
    // The interval goes through ui::clock::scaled instead of being used as a raw millisecond
    // count.
    _timer->setInterval(ui::clock::scaled(30000));
    connect(_timer, &QTimer::timeout, this, [this] {
        // A tick while a load is still under way would only pile up requests.
        if (!m_inFlight)
            _load(true);
    });

    // _loading starts true, so this first render shows the spinner page before the request goes
    // out.
    render();
    _load();
    _timer->start();
}

QWidget *AdminHostsScreen::emptyView() const
{
    return m_emptyArea;
}

QWidget *AdminHostsScreen::currentView() const
{
    return m_pages->currentWidget();
}

// Picks the page by state: loading first, then failed, then empty or cards by the host count.
void AdminHostsScreen::render()
{
    if (_loading) {
        m_pages->setCurrentWidget(m_loadingPage);
        return;
    }
    // Reached only once a load has finished, so the pull-to-refresh indicators stop here and not
    // while loading.
    m_emptyArea->setRefreshing(false);
    m_cardArea->setRefreshing(false);
    if (_error) {
        m_pages->setCurrentWidget(m_failedPage);
        return;
    }
    // Cards are kept and updated in place; only a changed count adds or drops.
    const int count = int(_hosts.size());
    // Surplus cards are deleted from the end; deleting a widget also removes it from the layout.
    while (m_cards.size() > count)
        delete m_cards.takeLast();
    while (m_cards.size() < count) {
        auto *card = new HostCard;
        // Inserting at index m_cards.size() keeps every card before the trailing stretch, which
        // stays the last item.
        m_cardLayout->insertWidget(m_cards.size(), card);
        m_cards << card;
    }
    for (int i = 0; i < count; ++i)
        m_cards.at(i)->setHost(_hosts.at(size_t(i)).is_object() ? _hosts.at(size_t(i)) : api::Json::object());
    // The cast gives both branches of the conditional the same type.
    m_pages->setCurrentWidget(count == 0 ? static_cast<QWidget *>(m_emptyArea) : m_cardArea);
}

// Each call bumps the generation. A non-silent call also shows the spinner and clears the error.
// Without a tavrel object no request is made, and the empty result counts as a failure.
QCoro::Task<void> AdminHostsScreen::_load(bool silent)
{
    // The screen can be destroyed while the request is awaited, so it is checked through a
    // QPointer before anything is touched.
    QPointer<AdminHostsScreen> self(this);
    const quint64 generation = ++m_generation;
    m_inFlight = true;
    if (!silent) {
        _loading = true;
        _error = false;
        render();
    }
    QPointer<Tavrel> t(::tavrel);
    std::optional<api::Json> result;
    if (t)
        result = co_await t->getAdminHosts();
    if (!self || !self->isOpen())
        co_return;
    // A slow tick answering after a pull would put older figures back.
    if (generation != m_generation)
        co_return;
    m_inFlight = false;
    // A reply that is not an array is treated as a failure.
    if (result && !result->is_array())
        result.reset();
    if (silent && !result)
        co_return; // a failed refresh leaves everything as it was
    // A successful load, silent or not, replaces the list and clears an earlier error, so a tick
    // can move the failed page back to the cards.
    _hosts = result.value_or(api::Json::array());
    _error = !result.has_value();
    _loading = false;
    render();
}
