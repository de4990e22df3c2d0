#include "screens/dashboard/components/services.h"

#include "constants.h"
#include "main.h"
#include "screens/dashboard/components/product_status_presentation.h"
#include "screens/destinations.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/controls.h"
#include "ui/elided_label.h"
#include "ui/list_view.h"
#include "ui/navigator.h"
#include "widget/icon_badge.h"
#include "widget/tap_area.h"

#include <QWidget>

#include "ui/overlays.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The screen in the navigator's stack that holds the widget.
QWidget *enclosingScreen(QWidget *widget)
{
    if (QWidget *screen = ui::Navigator::instance().screenOf(widget))
        return screen;
    return widget ? widget->window() : nullptr;
}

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
    col->setContentsMargins(16, 16, 16, 6);
    col->setSpacing(0);
    auto *heading = new QLabel(QStringLiteral("Deine Dienste"));
    heading->setObjectName(QStringLiteral("servicesHeading"));
    heading->setProperty("textStyle", "titleMedium");
    col->addWidget(heading);
    col->addSpacing(16);

    m_area = new ui::RefreshScrollArea;
    m_area->setObjectName(QStringLiteral("servicesList"));
    m_area->setWidgetResizable(true);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("servicesContent"));
    m_rows = new QVBoxLayout(m_content);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(10);
    m_area->setWidget(m_content);
    m_content->setAutoFillBackground(false);
    m_area->viewport()->setAutoFillBackground(false);
    col->addWidget(m_area, 1);

    if (tavrel)
        connect(tavrel, &Tavrel::productsChanged, this, &Services::rebuild);
    rebuild();
}

QList<TapArea *> Services::tiles() const
{
    QList<TapArea *> out;
    for (ProductTile *tile : m_tiles)
        out << tile->tapArea();
    return out;
}

void Services::rebuild()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_empty = nullptr;
    m_tiles.clear();
    const QList<Produkt> products = tavrel ? tavrel->products.value() : QList<Produkt>();
    if (products.isEmpty()) {
        // No loading or failed state of its own: before the first load too.
        m_rows->addSpacing(40);
        m_empty = new QLabel(QStringLiteral("Du besitzt keine Dienste"));
        m_empty->setObjectName(QStringLiteral("servicesEmpty"));
        m_empty->setProperty("textStyle", "bodyMedium");
        m_empty->setAlignment(Qt::AlignCenter);
        m_rows->addWidget(m_empty);
    } else {
        for (const Produkt &product : products) {
            auto *tile = new ProductTile(product);
            m_tiles << tile;
            m_rows->addWidget(tile);
        }
    }
    m_rows->addStretch(1);
}

ProductTile::ProductTile(const Produkt &product, QWidget *parent) : QWidget(parent), m_product(product)
{
    setObjectName(QStringLiteral("productTile"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_tap = new TapArea;
    m_tap->setObjectName(QStringLiteral("productTileTap"));
    m_tap->setBackground(theme::kBackground);
    m_tap->setRadius(10);
    m_tap->setAccessibleName(_name(product));
    outer->addWidget(m_tap);

    auto *row = new QHBoxLayout(m_tap);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new IconBadge(_icon(product.type), theme::kAccent, 40), 0, Qt::AlignVCenter);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *name = new ui::ElidedLabel(_name(product), 1);
    name->setObjectName(QStringLiteral("productTileName"));
    name->setFont(theme::font(theme::kBodyFamily, 700, 15));
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->addWidget(name);
    auto *expiry = new ui::ElidedLabel(QStringLiteral("Läuft bis ") + formatGermanDate(product.expireAt), 1);
    expiry->setObjectName(QStringLiteral("productTileExpiry"));
    expiry->setFont(theme::font(theme::kBodyFamily, 400, 12));
    expiry->setColor(theme::white(0.54));
    expiry->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->addWidget(expiry);
    row->addLayout(text, 1);

    // The colour follows the status, also under "Zahlung offen".
    m_pill = createProductStatusPill(product.status, _statusLabel(product));
    m_pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_pill, 0, Qt::AlignVCenter);
    row->addWidget(new ui::IconLabel(QStringLiteral("chevron_right"), 20, theme::white(0.38)), 0, Qt::AlignVCenter);

    m_tap->setOnTap([this] { _open(); });
}

QString ProductTile::_name(const Produkt &product)
{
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
    if (product.type == ProductType::domain && product.suspension.has_value())
        return QStringLiteral("Zahlung offen");
    return productStatusLabel(product.status, product.statusRaw);
}

QCoro::Task<void> ProductTile::_open()
{
    return openProduct(m_product, QPointer<QWidget>(enclosingScreen(this)));
}

std::optional<Destination> productDestination(ProductType type)
{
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
    QPointer<Tavrel> controller(tavrel);
    bool ok = false;
    if (controller)
        ok = co_await controller->getProductData(product.id, product_type::name(product.type));
    if (loading && loading->isOpen())
        loading->close();
    if (!screen)
        co_return;
    if (!ok) {
        ui::showSnackbar(QStringLiteral("Fehler"), QStringLiteral("Es ist ein Fehler aufgetreten"), theme::kRed);
        co_return;
    }
    if (const auto destination = productDestination(product.type))
        pushDestination(*destination);
}
