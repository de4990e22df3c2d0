#pragma once
// The cards of the game-server tool lists (files, network, schedules; the
// backups have the backup list) are the kit's card list; below are the JSON
// reading rules the tool screens share.

#include "ui/card_list.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace gameserver_tools {

using ui::Card;
using ui::CardAction;
using ui::CardHit;
using ui::CardLine;
using ui::CardList;

// The JSON reading rules of the tool screens: api::fieldOf, attributeOf,
// positiveIdOf, isTrue, fieldTextOf and numberOf under older names, for the
// tool screens not yet read with those.
using Json = nlohmann::ordered_json;
// The member, read from attributes when the element has an attributes map;
// nullptr when absent, null, or the element is no map.
const Json *attributeField(const Json &element, const char *key);
// The member of the element itself; nullptr when absent or null.
const Json *plainField(const Json &element, const char *key);
// A positive integer id (a JSON integer or a text of digits); none otherwise.
std::optional<qint64> idOf(const Json *value);
// A JSON true (or the number 1).
bool isTrue(const Json *value);
// The text form, or the fallback when absent.
QString textFormOf(const Json *value, const QString &fallback = QString());
// A number or numeric text; none otherwise.
std::optional<double> numberOf(const Json *value);

} // namespace gameserver_tools
