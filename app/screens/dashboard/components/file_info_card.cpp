/*
 * Builds the dashboard tiles and arranges them in a grid with a fixed number of columns.
 * FileInfoCardGridView asks the controller for dashboardGridItems, makes one FileInfoCard per item
 * and places the cards itself with setGeometry instead of a layout; heightForWidth tells the
 * parent layout how tall the rows are. The controller's change signals restart a zero-interval
 * single-shot timer, so that a burst of changes leads to one rebuild. setShape, resizing, showing
 * and rebuilding all end in place().
 */
#include "screens/dashboard/components/file_info_card.h"

#include "main.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/elided_label.h"
#include "widget/icon_badge.h"

#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

FileInfoCard::FileInfoCard(const DashboardInfo &info, QWidget *parent) : TapArea(parent), m_info(info)
{
    setObjectName(QStringLiteral("fileInfoCard"));
    setRadius(18);
    setBackground(theme::kSurface);
    setBorder(theme::kBorder, 2);
    setAccessibleName(info.title);
    // The card reacts to taps only when the item carries an onTap callback.
    setInteractive(bool(info.onTap));
    if (info.onTap) {
        const auto onTap = info.onTap;
        setOnTap(onTap);
    }

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(0);
    col->addWidget(new IconBadge(info.icon, info.color, 44), 0, Qt::AlignLeft);
    col->addStretch(1);
    // Two lines, broken between words, before a narrow tile cuts the title.
    m_title = new ui::ElidedLabel(info.title, 2);
    m_title->setObjectName(QStringLiteral("fileInfoTitle"));
    m_title->setFont(AppTheme::textTheme().titleSmall);
    // An Ignored horizontal policy keeps long text from widening the tile; the label elides
    // instead.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(m_title);
    col->addStretch(1);
    m_value = new ui::ElidedLabel(info.value, 1);
    m_value->setObjectName(QStringLiteral("fileInfoValue"));
    m_value->setFont(AppTheme::textTheme().bodySmall);
    m_value->setColor(theme::white(0.54));
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(m_value);
}

FileInfoCardGridView::FileInfoCardGridView(int crossAxisCount, double childAspectRatio, QWidget *parent)
    : QWidget(parent), m_crossAxisCount(qMax(1, crossAxisCount)), m_childAspectRatio(childAspectRatio)
{
    setObjectName(QStringLiteral("fileInfoGrid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Without the controller there are no signals to follow, and rebuild yields an empty grid.
    if (tavrel) {
        // One rebuild for a burst of changes (a profile load sets many fields).
        auto *pending = new QTimer(this);
        pending->setSingleShot(true);
        pending->setInterval(0);
        connect(pending, &QTimer::timeout, this, &FileInfoCardGridView::rebuild);
        for (auto signal : {&Tavrel::moneyChanged, &Tavrel::productsChanged, &Tavrel::ticketsChanged,
                            &Tavrel::supportPinChanged})
            connect(tavrel, signal, pending, qOverload<>(&QTimer::start));
    }
    rebuild();
}

void FileInfoCardGridView::setShape(int crossAxisCount, double childAspectRatio)
{
    crossAxisCount = qMax(1, crossAxisCount);
    // An unchanged shape does nothing; the ratio is compared with qFuzzyCompare because it is a
    // double.
    if (crossAxisCount == m_crossAxisCount && qFuzzyCompare(childAspectRatio, m_childAspectRatio))
        return;
    m_crossAxisCount = crossAxisCount;
    m_childAspectRatio = childAspectRatio;
    updateGeometry();
    place();
}

void FileInfoCardGridView::rebuild()
{
    // Each rebuild deletes every card and creates new ones, so no card state survives it.
    qDeleteAll(m_cards);
    m_cards.clear();
    const QList<DashboardInfo> items = tavrel ? tavrel->dashboardGridItems() : QList<DashboardInfo>();
    for (const DashboardInfo &info : items) {
        auto *card = new FileInfoCard(info, this);
        // Needed because children added to a widget that is already visible stay hidden.
        card->show();
        m_cards << card;
    }
    updateGeometry();
    place();
}

QSizeF FileInfoCardGridView::tileSize(int width) const
{
    // Tile width = (width - kSpacing × (columns - 1)) / columns, never below zero; tile height =
    // width / ratio.
    const double w = std::max(0.0, (width - kSpacing * (m_crossAxisCount - 1)) / double(m_crossAxisCount));
    return {w, w / m_childAspectRatio};
}

bool FileInfoCardGridView::explicitlyHidden() const
{
    // True only when the grid was hidden itself, not when it is hidden because an ancestor is
    // hidden.
    return testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden);
}

int FileInfoCardGridView::heightForWidth(int width) const
{
    // Inside the width classes' stack only the grid shown takes room.
    if (explicitlyHidden())
        return 0;
    // An empty grid still reserves one row.
    const int n = qMax(1, int(m_cards.size()));
    // Rounds up: 5 cards in 2 columns need 3 rows.
    const int rows = (n + m_crossAxisCount - 1) / m_crossAxisCount;
    return int(std::ceil(rows * tileSize(width).height() + (rows - 1) * kSpacing));
}

QSize FileInfoCardGridView::sizeHint() const
{
    // Falls back to 600 until the grid has a width.
    const int w = width() > 0 ? width() : 600;
    return {w, heightForWidth(w)};
}

QSize FileInfoCardGridView::minimumSizeHint() const
{
    if (explicitlyHidden())
        return {0, 0};
    // At least 60 px per column.
    return {m_crossAxisCount * 60, heightForWidth(m_crossAxisCount * 60)};
}

void FileInfoCardGridView::resizeEvent(QResizeEvent *)
{
    place();
}

void FileInfoCardGridView::showEvent(QShowEvent *)
{
    // Showing or hiding switches heightForWidth between 0 and the real height, so the layout must
    // query it again.
    updateGeometry();
    place();
}

void FileInfoCardGridView::hideEvent(QHideEvent *)
{
    updateGeometry();
}

void FileInfoCardGridView::place()
{
    const QSizeF tile = tileSize(width());
    for (int i = 0; i < m_cards.size(); ++i) {
        // Fills the grid row by row: with 4 columns, card 5 goes to row 1, column 1.
        const int r = i / m_crossAxisCount;
        const int c = i % m_crossAxisCount;
        const double x = c * (tile.width() + kSpacing);
        const double y = r * (tile.height() + kSpacing);
        // toAlignedRect rounds the fractional tile outward to whole pixels.
        m_cards[i]->setGeometry(QRectF(x, y, tile.width(), tile.height()).toAlignedRect());
    }
}
