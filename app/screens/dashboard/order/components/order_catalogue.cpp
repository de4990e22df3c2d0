#include "screens/dashboard/order/components/order_catalogue.h"

#include "api/reply.h"
#include "ui/money.h"

#include <QRegularExpression>

#include <cmath>

namespace order {

const json *field(const json &obj, const char *key)
{
    if (!obj.is_object())
        return nullptr;
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString text(const json &obj, const char *key)
{
    const json *value = field(obj, key);
    return value ? ui::jsonText(*value) : QString();
}

QString textOr(const json &obj, const char *key, const QString &fallback)
{
    const json *value = field(obj, key);
    return value ? ui::jsonText(*value) : fallback;
}

std::vector<json> objects(const json &obj, const char *key)
{
    std::vector<json> out;
    const json *list = field(obj, key);
    if (!list || !list->is_array())
        return out;
    for (const json &element : *list)
        if (element.is_object())
            out.push_back(element);
    return out;
}

std::optional<double> decimalOf(const QString &text)
{
    // Digits with an optional point; no comma, exponent, blanks or "inf".
    static const QRegularExpression number(QStringLiteral("^[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)\\z"));
    if (!number.match(text.trimmed()).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> wholeNumberOf(const json *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_integer())
        return api::wholeNumber(*value);
    bool ok = false;
    const qint64 n = ui::jsonText(*value).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace order
