#pragma once
// The cards of the game-server tool lists (files, network, schedules; the
// backups have the backup list) are the kit's card list.

#include "ui/card_list.h"

#include <nlohmann/json.hpp>

namespace gameserver_tools {

using ui::Card;
using ui::CardAction;
using ui::CardHit;
using ui::CardLine;
using ui::CardList;

using Json = nlohmann::ordered_json;

} // namespace gameserver_tools
