/*
 * Thin wrappers under the gameserver_tools names; each passes its arguments to the matching api
 * reader and returns that reader's result unchanged.
 */
#include "screens/dashboard/gameserver/components/tool_cards.h"

#include "api/reply.h"

namespace gameserver_tools {

// ---- JSON reading: the api readers under the tool screens' names ----

const Json *plainField(const Json &element, const char *key)
{
    return api::fieldOf(element, key);
}

const Json *attributeField(const Json &element, const char *key)
{
    return api::attributeOf(element, key);
}

std::optional<qint64> idOf(const Json *value)
{
    return api::positiveIdOf(value);
}

bool isTrue(const Json *value)
{
    return api::isTrue(value);
}

QString textFormOf(const Json *value, const QString &fallback)
{
    // The fallback is passed on as given; what counts as missing is decided by api::fieldTextOf.
    return api::fieldTextOf(value, fallback);
}

std::optional<double> numberOf(const Json *value)
{
    return api::numberOf(value);
}

} // namespace gameserver_tools
