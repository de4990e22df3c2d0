/*
 * Helpers that read loosely typed catalogue JSON. A missing key, a null value and a non-object all
 * count as the same absence.
 */
#include "screens/dashboard/order/components/order_catalogue.h"

#include "api/reply.h"
#include "ui/money.h"

namespace order {

const json *field(const json &obj, const char *key)
{
    if (!obj.is_object())
        return nullptr;
    const auto it = obj.find(key);
    // A key present with null counts as absent: for {"price": null}, text gives "" and textOr its
    // fallback.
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
    // Elements are copied out, so the result stays valid after obj is gone.
    for (const json &element : *list)
        if (element.is_object())
            out.push_back(element);
    return out;
}

} // namespace order
