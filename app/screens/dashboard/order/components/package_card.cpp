/*
 * A selectable card for one package in an order form: a radio icon, the name with an optional
 * badge, a subtitle and the monthly price, all inside a TapArea that runs onTap. setSelected
 * repaints the border, radio icon and accessible description. The card keeps only its own flag, so
 * the caller sets each card's state when the choice changes. priceText turns the catalogue's price
 * value into the shown label.
 */
#include "screens/dashboard/order/components/package_card.h"

#include "api/reply.h"
#include "screens/dashboard/order/components/order_catalogue.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/elided_label.h"
#include "ui/money.h"
#include "ui/plain_text.h"
#include "widget/tap_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PackageCard::PackageCard(const QString &name, const QString &subtitle, const nlohmann::ordered_json &price,
                         bool selected, std::function<void()> onTap, const std::optional<QString> &badge,
                         QWidget *parent)
    : QWidget(parent), m_selected(selected)
{
    setObjectName(QStringLiteral("packageCard"));
    auto *outer = new QVBoxLayout(this);
    // The bottom margin of 10 spaces the cards when they are stacked in a column.
    outer->setContentsMargins(0, 0, 0, 10);
    outer->setSpacing(0);

    m_box = new TapArea;
    m_box->setObjectName(QStringLiteral("packageCardBox"));
    m_box->setRadius(18);
    m_box->setBackground(theme::kSurface);
    m_box->setAccessibleName(name);
    // The tap handler is moved into the TapArea; the card itself keeps no copy.
    m_box->setOnTap(std::move(onTap));
    outer->addWidget(m_box);

    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    m_radio = new ui::IconLabel(QString(), 24);
    m_radio->setObjectName(QStringLiteral("packageRadio"));
    row->addWidget(m_radio, 0, Qt::AlignVCenter);

    auto *middle = new QVBoxLayout;
    middle->setSpacing(4);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    m_name = new ui::ElidedLabel(name, 1);
    m_name->setObjectName(QStringLiteral("packageName"));
    m_name->setFont(theme::font(theme::kBodyFamily, 700, 15));
    // Every label lets mouse events pass through, so a tap anywhere on the card reaches the
    // TapArea beneath it.
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    nameRow->addWidget(m_name, 0);
    if (badge) {
        // The badge is only created when badge holds a value, and its text is reduced to one line;
        // otherwise m_badge stays nullptr and badgeText returns "".
        m_badge = new QLabel(ui::oneLineText(*badge));
        m_badge->setObjectName(QStringLiteral("packageBadge"));
        m_badge->setFont(theme::font(theme::kBodyFamily, 600, 11));
        // The badge background is the accent at 15% opacity, with the accent as the text colour.
        m_badge->setStyleSheet(QStringLiteral("QLabel#packageBadge { background: %1; color: %2; border-radius: 9px;"
                                              " padding: 2px 8px; }")
                                   .arg(theme::css(theme::withOpacity(theme::kAccent, 0.15)),
                                        theme::css(theme::kAccent)));
        m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        nameRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    }
    // The badge follows the name; the name gives way when space is short.
    nameRow->addStretch(1);
    middle->addLayout(nameRow);
    m_subtitle = new QLabel(ui::shownText(subtitle));
    m_subtitle->setObjectName(QStringLiteral("packageSubtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setFont(theme::font(theme::kBodyFamily, 400, 13));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
    m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    middle->addWidget(m_subtitle);
    row->addLayout(middle, 1);

    m_price = new QLabel(priceText(price));
    m_price->setObjectName(QStringLiteral("packagePrice"));
    m_price->setFont(theme::font(theme::kBodyFamily, 700, 15));
    m_price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_price->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_price, 0, Qt::AlignVCenter);

    // The constructor already stored the flag, but only this call draws the border, icon and
    // description for the starting state.
    setSelected(selected);
}

void PackageCard::setSelected(bool selected)
{
    m_selected = selected;
    // An unselected card keeps a 2 px border in transparent, so selecting it changes the colour
    // but not the width.
    m_box->setBorder(selected ? theme::kAccent : QColor(Qt::transparent), 2);
    m_radio->setIcon(selected ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"));
    m_radio->setColor(selected ? theme::kAccent : theme::white(0.54));
    // A selected card carries "ausgewählt" as its accessible description, an unselected one an
    // empty text.
    m_box->setAccessibleDescription(selected ? QStringLiteral("ausgewählt") : QString());
    m_box->update();
}

void PackageCard::tap() { m_box->tap(); }

QString PackageCard::name() const { return m_name->text(); }
QString PackageCard::subtitle() const { return m_subtitle->text(); }
QString PackageCard::priceLabel() const { return m_price->text(); }
QString PackageCard::badgeText() const { return m_badge ? m_badge->text() : QString(); }

QString PackageCard::priceText(const nlohmann::ordered_json &price)
{
    // A JSON null is passed on as empty text; any other value goes through ui::jsonText before
    // api::amountOf reads it.
    const std::optional<double> value = api::amountOf(price.is_null() ? QString() : ui::jsonText(price));
    // When amountOf finds no amount, the label shows a dash instead of a price.
    if (!value)
        return QStringLiteral("–");
    // The price always has two decimals: an amount read as 9.5 shows as "9.50€/Monat".
    return QString::number(*value, 'f', 2) + QStringLiteral("€/Monat");
}
