/*
 * Turns numbers and loosely typed values into display text: money with two decimals and a euro
 * sign, plain numbers without a zero fraction, and JSON or QVariant values as flat strings. All
 * functions are stateless. formatMoney builds on formatAmount, and variantText hands floating
 * values to numberText.
 */
#include "ui/money.h"

#include "api/reply.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace ui {

QString formatAmount(double value)
{
    if (value == 0)
        value = 0; // no "-0.00"
    QString s = QString::number(value, 'f', 2);
    // A small negative such as -0.004 still rounds to this text, which the zero check above cannot
    // catch.
    if (s == QLatin1String("-0.00"))
        s = QStringLiteral("0.00");
    return s;
}

QString formatMoney(double value)
{
    return formatAmount(value) + QStringLiteral("€");
}

QString numberText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // Whole values below 1e15 fit a long long exactly, so 12.0 prints as "12".
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<long long>(value));
    // Shortest text that reads back as the same number, never an exponent.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString jsonText(const nlohmann::ordered_json &value)
{
    return api::shownTextOf(value);
}

QString variantText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString("");
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QStringList:
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    default:
        return value.toString();
    }
}

} // namespace ui
