#pragma once
// One selectable package of an order form: radio mark, name (with an
// optional badge), a line about the package and its monthly price.

#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class QLabel;
class TapArea;

namespace ui {
class ElidedLabel;
class IconLabel;
} // namespace ui

class PackageCard : public QWidget {
    Q_OBJECT
public:
    PackageCard(const QString &name, const QString &subtitle, const nlohmann::ordered_json &price, bool selected,
                std::function<void()> onTap, const std::optional<QString> &badge = std::nullopt,
                QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // A tap as the user gives it.
    void tap();

    TapArea *box() const { return m_box; }
    QString name() const;
    QString subtitle() const;
    QString priceLabel() const;
    // Empty when the card has no badge.
    QString badgeText() const;

    // The price as the card shows it: two decimals and "€/Monat", or "–"
    // when the value is no number with a decimal point.
    static QString priceText(const nlohmann::ordered_json &price);

private:
    bool m_selected;
    TapArea *m_box;
    ui::IconLabel *m_radio;
    ui::ElidedLabel *m_name;
    QLabel *m_badge = nullptr;
    QLabel *m_subtitle;
    QLabel *m_price;
};
