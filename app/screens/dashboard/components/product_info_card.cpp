/*
 * Builds the header card of a product screen inside an InsetCard with 16 px margins. The card
 * stacks a title row (the elided name plus a status pill), then info rows for the id, the expiry
 * date and the price. An address row is added only when a non-empty address is given. That row is
 * underlined, accent-coloured and tappable only when isWebAddress accepts the address; otherwise
 * it is plain and not interactive. title and priceText are static, so the wording can be built
 * without creating a card.
 */
#include "screens/dashboard/components/product_info_card.h"

#include "constants.h"
#include "screens/dashboard/components/product_status_presentation.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/controls.h"
#include "ui/elided_label.h"
#include "ui/plain_text.h"
#include "widget/external_link.h"
#include "widget/info_row.h"
#include "widget/tap_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ProductInfoCard::ProductInfoCard(const QString &productId, const QString &name, const QString &expire,
                                 ProductStatus status, double price, const std::optional<QString> &url,
                                 const QString &priceSuffix, const QString &statusRaw, QWidget *parent)
    : InsetCard(new QWidget, QMargins(16, 16, 16, 16), parent)
{
    setObjectName(QStringLiteral("productInfoCard"));
    // The layout goes on the content widget handed to InsetCard, not on the card itself.
    QWidget *content = child();
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    m_title = new ui::ElidedLabel(title(productId, name), 1);
    m_title->setObjectName(QStringLiteral("productInfoTitle"));
    m_title->setFont(theme::font(theme::kBodyFamily, 700, 20));
    // Ignored lets the title shrink below its text width, so the pill keeps its room and the name
    // is elided instead.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleRow->addWidget(m_title, 1);
    // The label comes from productStatusLabel, so an unknown status shows the raw status text.
    m_pill = createProductStatusPill(status, productStatusLabel(status, statusRaw));
    titleRow->addWidget(m_pill, 0, Qt::AlignVCenter);
    col->addLayout(titleRow);
    col->addSpacing(16);

    col->addWidget(new InfoRow(QStringLiteral("tag"), QStringLiteral("Produkt ID"), productId));
    col->addSpacing(10);
    col->addWidget(new InfoRow(QStringLiteral("event"), QStringLiteral("Läuft aus am"), formatGermanDate(expire)));
    col->addSpacing(10);
    col->addWidget(new InfoRow(QStringLiteral("euro"), QStringLiteral("Preis"), priceText(price, priceSuffix)));

    // With no address, or an empty one, no row is built and m_urlRow stays nullptr.
    if (url && !url->isEmpty()) {
        // Only a web address opens, so only that one looks like a link.
        const bool link = isWebAddress(*url);
        col->addSpacing(10);
        m_urlRow = new TapArea;
        m_urlRow->setObjectName(QStringLiteral("productInfoUrlRow"));
        m_urlRow->setRadius(6);
        // The tooltip carries the full address, since the label may be elided.
        m_urlRow->setToolTip(ui::shownText(*url));
        auto *row = new QHBoxLayout(m_urlRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(new ui::IconLabel(QStringLiteral("link"), 18, theme::white(0.54)), 0, Qt::AlignVCenter);
        row->addSpacing(8);
        auto *label = new QLabel(QStringLiteral("URL"));
        label->setFont(AppTheme::textTheme().bodyMedium);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
        // Lets clicks on the label reach the TapArea beneath it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label, 0, Qt::AlignVCenter);
        row->addSpacing(12);
        auto *address = new ui::ElidedLabel(*url, 1);
        address->setObjectName(QStringLiteral("productInfoUrl"));
        QFont f = theme::font(theme::kBodyFamily, 500, 14);
        f.setUnderline(link);
        address->setFont(f);
        address->setColor(link ? theme::kAccent : theme::kWhite);
        address->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(address, 1);
        if (link) {
            // The address is copied into the lambda; the url parameter no longer exists once the
            // constructor returns.
            const QString target = *url;
            m_urlRow->setOnTap([target] { openExternalUrl(target); });
        } else {
            // Addresses that aren't web addresses can't be tapped.
            m_urlRow->setInteractive(false);
        }
        col->addWidget(m_urlRow);
    }
}

QString ProductInfoCard::title(const QString &productId, const QString &name)
{
    return name.isEmpty() ? QStringLiteral("Produkt #") + productId : name;
}

QString ProductInfoCard::priceText(double price, const QString &priceSuffix)
{
    // An empty suffix still leaves the trailing space: 7 and "" give "7.00€ ".
    return QString::number(price, 'f', 2) + QStringLiteral("€ ") + priceSuffix;
}
