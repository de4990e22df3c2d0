#include "screens/dashboard/gameserver/components/tool_cards.h"

#include "api/reply.h"

namespace gameserver_tools {

// ---- JSON reading ----

const Json *plainField(const Json &element, const char *key)
{
    if (!element.is_object())
        return nullptr;
    const auto it = element.find(key);
    if (it == element.end() || it->is_null())
        return nullptr;
    return &*it;
}

const Json *attributeField(const Json &element, const char *key)
{
    if (!element.is_object())
        return nullptr;
    const auto attributes = element.find("attributes");
    if (attributes != element.end() && attributes->is_object())
        return plainField(*attributes, key);
    return plainField(element, key);
}

std::optional<qint64> idOf(const Json *value)
{
    if (!value)
        return std::nullopt;
    qint64 id = 0;
    if (value->is_number_integer()) {
        id = value->get<qint64>();
    } else if (value->is_string()) {
        const QString text = api::toQString(value->get<std::string>());
        for (const QChar ch : text)
            if (!ch.isDigit() || ch.unicode() > 127)
                return std::nullopt;
        bool ok = false;
        id = text.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (id <= 0)
        return std::nullopt;
    return id;
}

bool isTrue(const Json *value)
{
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    return value->is_number_integer() && value->get<qint64>() == 1;
}

QString textFormOf(const Json *value, const QString &fallback)
{
    return value ? api::textOf(*value) : fallback;
}

std::optional<double> numberOf(const Json *value)
{
    return value ? api::numberOf(*value) : std::nullopt;
}

} // namespace gameserver_tools
