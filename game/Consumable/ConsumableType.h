#pragma once

#include <optional>
#include <string_view>

namespace game {

// The power-up kinds: the key of the player's power-up stock and of the power-up catalogue.
// The member names are also how the stock is written in the saved profile.
enum class ConsumableType : int {
    NONE = 0,
    COIN_MAG = 1,
    SCORE_MULTIPLAYER = 2,  // (sic)
    INVINCIBILITY = 3,
    EXTRALIFE = 4,
    MAX_COUNT = 5,
};

// "COIN_MAG" for COIN_MAG, and so on; empty for a number that is no member.
std::string_view ConsumableTypeName(ConsumableType type);
// The kind with that member name; nothing for any other text.
std::optional<ConsumableType> ConsumableTypeFromName(std::string_view name);

}  // namespace game
