/*
 * Builds the "Deine Dienste" card. It lists the controller's products in a RowsView fed by a
 * RowModel of Produkt and keyed by type and id. Each row is painted by a delegate that creates a
 * ProductTile for the row's product. ProductTile works out the layout parts: badge, name, expiry,
 * status pill and chevron. When the list is empty, a message takes the place of the rows.
 * updateHeights keeps the card's minimum height at either three boxed rows or the whole list, and
 * emits boxedMinimumHeightChanged when the boxed value changes. Activating a row runs openProduct:
 * it shows a loading dialog, fetches the product data, then pushes the product's screen or shows
 * an error snackbar.
 */
#include "screens/dashboard/components/services.h"

#include "constants.h"
#include "main.h"
#include "screens/dashboard/components/product_status_presentation.h"
#include "screens/destinations.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/controls.h"
#include "ui/list_view.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/plain_text.h"
#include "ui/row_model.h"
#include "ui/text_width.h"

#include <QAbstractItemDelegate>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The screen in the navigator's stack that holds the widget.
QWidget *enclosingScreen(QWidget *widget)
{
    // Falls back to the top-level window when the navigator has no screen for the widget; a null
    // widget gives null.
    if (QWidget *screen = ui::Navigator::instance().screenOf(widget))
        return screen;
    return widget ? widget->window() : nullptr;
}

// The card never gets less than this; the boxed list shows this many rows.
constexpr int kLeastHeight = 200;
constexpr int kBoxRows = 3;
constexpr int kRowSpacing = 10;

QFont nameFont()
{
    return theme::font(theme::kBodyFamily, 700, 15);
}

QFont expiryFont()
{
    return theme::font(theme::kBodyFamily, 400, 12);
}

// Maps the model's roles to a product's values; any other role gives an empty QVariant.
QVariant rowData(const Produkt &product, int role)
{
    switch (role) {
    case product_row::Name:
    case Qt::AccessibleTextRole:
        return ProductTile::_name(product);
    case product_row::Expiry:
        return ProductTile(product).expiryText();
    case product_row::StatusLabel:
        return ProductTile::_statusLabel(product);
    case product_row::StatusColor:
        return productStatusColor(product.status);
    case product_row::Icon:
        return ProductTile::_icon(product.type);
    case product_row::Id:
        return product.id;
    case Qt::AccessibleDescriptionRole:
        // For example "Läuft bis <date>, Aktiv", which screen readers get as the row's
        // description.
        return ProductTile(product).expiryText() + QStringLiteral(", ") + ProductTile::_statusLabel(product);
    default:
        return {};
    }
}

class ProductTileDelegate : public QAbstractItemDelegate {
public:
    ProductTileDelegate(const ui::RowModel<Produkt> *model, QObject *parent)
        : QAbstractItemDelegate(parent), m_model(model)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A fresh ProductTile is created for each paint; it is built from the row's product and
        // keeps no state between calls.
        ProductTile(m_model->at(index.row())).paint(*painter, option.rect, option.state);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Every row has the same height, and its width follows the given rect.
        return {option.rect.width(), ProductTile::height()};
    }

private:
    const ui::RowModel<Produkt> *m_model;
};

} // namespace

Services::Services(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("services"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("servicesCard"));
    card->setProperty("role", "card");
    outer->addWidget(card);

    auto *col = new QVBoxLayout(card);
    // Kept so that updateHeights can read the column's total minimum height.
    m_column = col;
    col->setContentsMargins(16, 16, 16, 6);
    col->setSpacing(0);
    auto *heading = new QLabel(QStringLiteral("Deine Dienste"));
    heading->setObjectName(QStringLiteral("servicesHeading"));
    heading->setProperty("textStyle", "titleMedium");
    col->addWidget(heading);
    col->addSpacing(16);

    m_area = new ui::RefreshScrollArea;
    m_area->setObjectName(QStringLiteral("servicesList"));
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("servicesContent"));
    auto *rows = new QVBoxLayout(m_content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    // No loading or failed state of its own: empty before the first load too.
    m_emptyBox = new QWidget;
    auto *emptyColumn = new QVBoxLayout(m_emptyBox);
    emptyColumn->setContentsMargins(0, 40, 0, 0);
    m_empty = new QLabel(QStringLiteral("Du besitzt keine Dienste"));
    m_empty->setObjectName(QStringLiteral("servicesEmpty"));
    m_empty->setProperty("textStyle", "bodyMedium");
    m_empty->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_empty);
    rows->addWidget(m_emptyBox);

    // Products of different types may share an id.
    m_model = new ui::RowModel<Produkt>(
        [](const Produkt &p) { return product_type::name(p.type) + QLatin1Char('/') + p.id; }, rowData, this);
    m_rows = new ui::RowsView;
    m_rows->setObjectName(QStringLiteral("servicesRows"));
    m_rows->setSpacing(kRowSpacing);
    m_rows->setModel(m_model);
    m_rows->setDelegate(new ProductTileDelegate(m_model, m_rows));
    rows->addWidget(m_rows);
    rows->addSpacing(kRowSpacing); // below the last row too
    rows->addStretch(1);
    connect(m_rows, &ui::RowsView::activated, this,
            [this](const QModelIndex &index) { ProductTile(m_model->at(index.row()))._open(this); });

    m_area->setWidget(m_content);
    // The card's own background shows through the content and the viewport.
    m_content->setAutoFillBackground(false);
    m_area->viewport()->setAutoFillBackground(false);
    col->addWidget(m_area, 1);
    // The rows' height may change after a new list (laid out over turns).
    m_content->installEventFilter(this);

    if (tavrel)
        connect(tavrel, &Tavrel::productsChanged, this, &Services::rebuild);
    rebuild();
}

void Services::setShowsAllRows(bool all)
{
    // Setting the same value again does nothing.
    if (all == m_allRows)
        return;
    m_allRows = all;
    // Shown whole, the list has nothing to scroll: the wheel goes on to the page.
    m_area->setVerticalScrollBarPolicy(all ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    updateHeights();
}

bool Services::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        updateHeights();
    return QWidget::eventFilter(watched, event);
}

void Services::updateHeights()
{
    // The content's minimum height covers all rows, or the empty box when there are none.
    const int content = m_content->minimumSizeHint().height();
    const int shown = qMin(int(m_model->rowCount()), kBoxRows);
    // With no rows the boxed height is the empty box. Otherwise it is at most three rows, each
    // with its spacing: at a row height of 64 that is 3 * 64 + 3 * 10 = 222, or less if the
    // content is smaller.
    const int box = shown == 0 ? content
                               : qMin(content, shown * ProductTile::height() + shown * kRowSpacing);
    m_area->setMinimumHeight(m_allRows ? content : box);
    // The scroll area's new minimum is subtracted from the column's total, which leaves the
    // heading, spacing and margins.
    const int chrome = m_column->totalMinimumSize().height() - m_area->minimumHeight();
    // For example, with chrome of 60 and a box of 222 this gives max(200, 282) = 282; with few or
    // no rows, the floor of 200 applies.
    const int boxed = qMax(kLeastHeight, chrome + box);
    setMinimumHeight(m_allRows ? qMax(kLeastHeight, chrome + content) : boxed);
    // Emitted only when the boxed minimum actually changes.
    if (boxed != m_boxedMinimum) {
        m_boxedMinimum = boxed;
        emit boxedMinimumHeightChanged();
    }
}

QAbstractItemModel *Services::model() const
{
    return m_model;
}

QLabel *Services::emptyLabel() const
{
    // nullptr while there are rows, because the empty message is hidden then.
    return m_model->rowCount() == 0 ? m_empty : nullptr;
}

void Services::rebuild()
{
    // In place: rows of products that stay keep their place, focus and the
    // scroll position.
    m_model->setRows(tavrel ? tavrel->products.value() : QList<Produkt>());
    // Exactly one of the empty box and the rows is visible.
    const bool none = m_model->rowCount() == 0;
    m_emptyBox->setVisible(none);
    m_rows->setVisible(!none);
    updateHeights();
}

ProductTile::ProductTile(Produkt product) : m_product(std::move(product)) {}

QString ProductTile::expiryText() const
{
    return QStringLiteral("Läuft bis ") + ui::oneLineText(formatGermanDate(m_product.expireAt));
}

QColor ProductTile::statusColor() const
{
    return productStatusColor(m_product.status);
}

int ProductTile::height()
{
    const QFontMetrics name(nameFont());
    const QFontMetrics expiry(expiryFont());
    // 12 px of padding above and below, with content at least 40 px high for the badge. A 20 px
    // name and a 16 px date give 38, so the row is 12 + 40 + 12 = 64.
    return 12 + qMax(40, name.height() + 2 + expiry.height()) + 12;
}

ProductTile::Parts ProductTile::parts(const QRect &rect) const
{
    // Everything is laid out inside the row with 12 px padding.
    const QRect c = rect.adjusted(12, 12, -12, -12);
    Parts p;
    p.badge = QRect(c.left(), c.top() + (c.height() - 40) / 2, 40, 40);
    // right() is inclusive, so right() - 19 through right() spans the 20 px of the chevron.
    p.chevron = QRect(c.right() - 19, c.top() + (c.height() - 20) / 2, 20, 20);
    const QSize pill = ui::StatusPill::sizeFor(_statusLabel(m_product));
    // The pill sits 12 px left of the chevron, centred vertically, at the size its label needs.
    p.pill = QRect(QPoint(p.chevron.left() - 12 - pill.width(), c.top() + (c.height() - pill.height()) / 2), pill);
    // badge.right() + 1 is the first pixel after the badge, and the text starts 12 px further on.
    const int left = p.badge.right() + 1 + 12;
    // The text column ends 12 px before the pill and never goes below zero width.
    const int width = qMax(0, p.pill.left() - 12 - left);
    const int nameHeight = QFontMetrics(nameFont()).height();
    const int expiryHeight = QFontMetrics(expiryFont()).height();
    // Centres the name, the 2 px gap and the date together as one block.
    const int top = c.top() + (c.height() - (nameHeight + 2 + expiryHeight)) / 2;
    p.name = QRect(left, top, width, nameHeight);
    p.expiry = QRect(left, top + nameHeight + 2, width, expiryHeight);
    if (ui::textWidth(expiryFont(), expiryText()) > width) {
        // Narrow: the pill moves up beside the name, so the date has the
        // line up to the chevron and stays whole; only the name is cut.
        p.pill.moveTop(top + (nameHeight - pill.height()) / 2);
        p.expiry.setRight(p.chevron.left() - 12);
    }
    return p;
}

QString ProductTile::shownName(const QRect &rect) const
{
    const QString name = ui::oneLineText(_name(m_product));
    // The name is put on one line and elided to the width of its part.
    return QFontMetrics(nameFont()).elidedText(name, Qt::ElideRight, parts(rect).name.width());
}

QString ProductTile::shownExpiry(const QRect &rect) const
{
    return QFontMetrics(expiryFont()).elidedText(expiryText(), Qt::ElideRight, parts(rect).expiry.width());
}

void ProductTile::paint(QPainter &painter, const QRect &rect, QStyle::State state) const
{
    // save and restore leave the painter unchanged for the next row.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect), 10, 10);
    painter.fillPath(tile, theme::kBackground);
    if (state & (QStyle::State_Sunken | QStyle::State_MouseOver))
        painter.fillPath(tile, theme::white(state & QStyle::State_Sunken ? 0.08 : 0.04));
    if (state & QStyle::State_HasFocus) {
        // The ring's inner half, as on a widget of the row's size.
        painter.save();
        painter.setClipRect(rect);
        painter.setPen(QPen(theme::withOpacity(theme::kAccent, 0.8), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tile);
        painter.restore();
    }

    // The layout is computed again from the same rect, so painting matches shownName and
    // shownExpiry.
    const Parts p = parts(rect);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::withOpacity(theme::kAccent, 0.15));
    painter.drawRoundedRect(p.badge, 14, 14);
    icons::paint(painter, p.badge, _icon(m_product.type), theme::kAccent, 20);

    painter.setFont(nameFont());
    painter.setPen(theme::kWhite);
    painter.drawText(p.name, Qt::AlignLeft | Qt::AlignVCenter, shownName(rect));
    painter.setFont(expiryFont());
    painter.setPen(theme::white(0.54));
    painter.drawText(p.expiry, Qt::AlignLeft | Qt::AlignVCenter, shownExpiry(rect));

    ui::StatusPill::paint(painter, p.pill, _statusLabel(m_product), statusColor());
    icons::paint(painter, p.chevron, QStringLiteral("chevron_right"), theme::white(0.38), 20);
    painter.restore();
}

QString ProductTile::_name(const Produkt &product)
{
    // Most types show a fixed type name with the id; a domain shows its own name when it has one.
    switch (product.type) {
    case ProductType::kvm:
        return QStringLiteral("RootServer #") + product.id;
    case ProductType::paperless:
        return QStringLiteral("Paperless #") + product.id;
    case ProductType::gameserver:
        return QStringLiteral("GameServer #") + product.id;
    case ProductType::domain:
        return product.name.isEmpty() ? QStringLiteral("Domain #") + product.id : product.name;
    case ProductType::matrix:
        return QStringLiteral("Matrix #") + product.id;
    case ProductType::unknown:
        break;
    }
    return QStringLiteral("Produkt #") + product.id;
}

QString ProductTile::_icon(ProductType type)
{
    switch (type) {
    case ProductType::kvm:
        return QStringLiteral("computer");
    case ProductType::paperless:
        return QStringLiteral("description");
    case ProductType::gameserver:
        return QStringLiteral("sports_esports");
    case ProductType::domain:
        return QStringLiteral("language");
    case ProductType::matrix:
        return QStringLiteral("forum");
    case ProductType::unknown:
        break;
    }
    return QStringLiteral("dns");
}

QString ProductTile::_statusLabel(const Produkt &product)
{
    // A domain with a suspension shows "Zahlung offen" whatever its status says.
    if (product.type == ProductType::domain && product.suspension.has_value())
        return QStringLiteral("Zahlung offen");
    return productStatusLabel(product.status, product.statusRaw);
}

QCoro::Task<void> ProductTile::_open(QWidget *context) const
{
    // The screen is looked up at tap time and held in a QPointer, so openProduct can tell whether
    // it has closed.
    return openProduct(m_product, QPointer<QWidget>(enclosingScreen(context)));
}

std::optional<Destination> productDestination(ProductType type)
{
    // Unknown gives no destination; paperless products open the web product screen.
    switch (type) {
    case ProductType::kvm:
        return Destination::productKvm;
    case ProductType::paperless:
        return Destination::productWeb;
    case ProductType::gameserver:
        return Destination::productGameserver;
    case ProductType::domain:
        return Destination::productDomain;
    case ProductType::matrix:
        return Destination::productMatrix;
    case ProductType::unknown:
        break;
    }
    return std::nullopt;
}

QCoro::Task<void> openProduct(Produkt product, QPointer<QWidget> screen)
{
    // Undismissible; closed below through its own handle, so an alert that
    // opened meanwhile (push, maintenance) stays where it is.
    const ui::Dialog loading = ui::showLoadingDialog(QStringLiteral("Deine Daten werden geladen, bitte warten..."));
    // Held in a QPointer so that, after the await, a destroyed controller reads as null.
    QPointer<Tavrel> controller(tavrel);
    // Without a controller, ok stays false and the error snackbar is shown.
    bool ok = false;
    if (controller)
        ok = co_await controller->getProductData(product.id, product_type::name(product.type));
    // The dialog is closed only if it is still open, since it may already be gone.
    if (loading && loading->isOpen())
        loading->close();
    // If the screen closed during the load, neither a snackbar nor a new screen appears.
    if (!screen)
        co_return;
    if (!ok) {
        ui::showSnackbar(QStringLiteral("Fehler"), QStringLiteral("Es ist ein Fehler aufgetreten"), theme::kRed);
        co_return;
    }
    // After a successful load, an unknown type pushes nothing.
    if (const auto destination = productDestination(product.type))
        pushDestination(*destination);
}
