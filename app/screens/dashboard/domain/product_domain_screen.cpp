/*
 * Shows a domain product: an info card built from the controller's current values, a suspension
 * banner, and then either a registration note for a pending product or a grid of two tiles that
 * push the nameserver and DNS record screens. rebuildGrid makes the grid and replaces it whenever
 * the suspension state changes; a slot layout keeps it in its place between the spacings.
 */
#include "screens/dashboard/domain/product_domain_screen.h"

#include "main.h"
#include "screens/dashboard/components/product_info_card.h"
#include "screens/dashboard/components/suspension_banner.h"
#include "screens/dashboard/domain/domain_dns_screen.h"
#include "screens/dashboard/domain/domain_nameservers_screen.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/navigator.h"
#include "widget/action_grid.h"

#include <QLabel>
#include <QVBoxLayout>

ProductDomainScreen::ProductDomainScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Domain-Verwaltung"), .maxWidth = theme::kProductColumn}, parent)
{
    setObjectName(QStringLiteral("productDomainScreen"));
    QVBoxLayout *col = content();
    col->setSpacing(0);
    col->addWidget(buildInfos());
    col->addWidget(new SuspensionBanner);
    col->addSpacing(16);

    // The header and the choice between note and tools are taken once, from
    // the values present when the screen opens.
    if (tavrel && tavrel->status.value() == ProductStatus::pending) {
        m_pendingNote = new QLabel(QStringLiteral("Deine Domain wird noch registriert. Die Verwaltung ist verfügbar, "
                                                  "sobald die Registrierung abgeschlossen ist."));
        m_pendingNote->setObjectName(QStringLiteral("domainPendingNote"));
        m_pendingNote->setWordWrap(true);
        m_pendingNote->setAlignment(Qt::AlignCenter);
        m_pendingNote->setProperty("textStyle", "bodyMedium");
        m_pendingNote->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
        m_pendingNote->setContentsMargins(16, 0, 16, 0);
        col->addWidget(m_pendingNote);
    } else {
        // The grid sits in its own layout, so a replacement grid lands in the same place, before
        // the trailing spacing and stretch.
        m_gridSlot = new QVBoxLayout;
        m_gridSlot->setContentsMargins(0, 0, 0, 0);
        col->addLayout(m_gridSlot);
        rebuildGrid();
        // The tiles grey out and come back with the suspension.
        if (tavrel)
            connect(tavrel, &Tavrel::suspensionReasonChanged, this, &ProductDomainScreen::rebuildGrid);
    }
    col->addSpacing(16);
    col->addStretch(1);
}

QWidget *ProductDomainScreen::buildInfos() const
{
    // A blank widget takes the card's place when there is no controller, so the column keeps its
    // order.
    if (!tavrel)
        return new QWidget;
    return new ProductInfoCard(tavrel->productId.value(), tavrel->productName.value(), tavrel->expire.value(),
                               tavrel->status.value(), tavrel->price.value(), std::nullopt, QStringLiteral("/ Jahr"),
                               tavrel->statusRaw.value());
}

void ProductDomainScreen::rebuildGrid()
{
    const bool suspended = tavrel && tavrel->suspensionReason.value().has_value();
    // Only a change in the suspension state replaces the grid; if the disabled state already
    // matches, the call returns early.
    if (m_grid && m_grid->isDisabled() == suspended)
        return;
    // On the first call m_grid is null, and delete does nothing.
    delete m_grid;
    m_grid = new ActionGrid(
        {
            {QStringLiteral("dns"), QStringLiteral("Nameserver verwalten"),
             [] { ui::Navigator::instance().pushScreen(new DomainNameserversScreen); }, {}},
            {QStringLiteral("list_alt"), QStringLiteral("DNS-Records verwalten"),
             [] { ui::Navigator::instance().pushScreen(new DomainDnsScreen); }, {}},
        },
        suspended);
    m_gridSlot->addWidget(m_grid);
}
