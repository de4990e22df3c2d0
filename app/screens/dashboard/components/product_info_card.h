#pragma once
// The header card of every product screen: name and status pill, product id,
// expiry date, price with its period and, for web products, the address.

#include "models/product_status.h"
#include "widget/inset_card.h"

#include <QString>

#include <optional>

class TapArea;
namespace ui {
class ElidedLabel;
class StatusPill;
} // namespace ui

class ProductInfoCard : public InsetCard {
    Q_OBJECT
public:
    ProductInfoCard(const QString &productId, const QString &name, const QString &expire, ProductStatus status,
                    double price, const std::optional<QString> &url, const QString &priceSuffix,
                    const QString &statusRaw, QWidget *parent = nullptr);

    ui::ElidedLabel *titleLabel() const { return m_title; }
    ui::StatusPill *statusPill() const { return m_pill; }
    // The address row; nullptr without an address.
    TapArea *urlRow() const { return m_urlRow; }

    // "Produkt #12" for an empty name.
    static QString title(const QString &productId, const QString &name);
    // 12.5, "/ Monat" -> "12.50€ / Monat".
    static QString priceText(double price, const QString &priceSuffix);

private:
    ui::ElidedLabel *m_title = nullptr;
    ui::StatusPill *m_pill = nullptr;
    TapArea *m_urlRow = nullptr;
};
