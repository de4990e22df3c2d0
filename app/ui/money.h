#pragma once
// Numbers as the product shows them: a decimal point, never grouping.

#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

namespace ui {

// 12.5 -> "12.50€" (two decimals, decimal point, no grouping).
QString formatMoney(double value);
// The number alone with two decimals: 12.5 -> "12.50".
QString formatAmount(double value);
// A number without a trailing ".0": 12.0 -> "12", 12.5 -> "12.5".
QString numberText(double value);

// The text form of a JSON value: strings as they are, numbers without ".0",
// true/false, "" for null; arrays and objects as compact JSON.
QString jsonText(const nlohmann::ordered_json &value);
// The same for a QVariant (numbers, text, booleans; "" when invalid or null).
QString variantText(const QVariant &value);

} // namespace ui
