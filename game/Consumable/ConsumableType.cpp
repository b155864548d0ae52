/*
 * Converts power-up kinds to their text names and back through one table, so both directions
 * agree.
 */
#include "game/Consumable/ConsumableType.h"

#include <array>
#include <utility>

namespace game {

namespace {
// A new kind needs a row here, or it has an empty name and its text is not recognised.
constexpr std::array<std::pair<ConsumableType, std::string_view>, 6> k_Names{{
    {ConsumableType::NONE, "NONE"},
    {ConsumableType::COIN_MAG, "COIN_MAG"},
    {ConsumableType::SCORE_MULTIPLAYER, "SCORE_MULTIPLAYER"},
    {ConsumableType::INVINCIBILITY, "INVINCIBILITY"},
    {ConsumableType::EXTRALIFE, "EXTRALIFE"},
    {ConsumableType::MAX_COUNT, "MAX_COUNT"},
}};
}  // namespace

std::string_view ConsumableTypeName(ConsumableType type) {
    for (const auto& [kind, name] : k_Names)
        if (kind == type) return name;
    return {};
}

// The match is exact and case-sensitive: "COIN_MAG" gives the kind, "coin_mag" gives nothing.
// "NONE" and "MAX_COUNT" are also accepted, so a result need not be a real power-up.
std::optional<ConsumableType> ConsumableTypeFromName(std::string_view name) {
    for (const auto& [kind, kindName] : k_Names)
        if (kindName == name) return kind;
    return std::nullopt;
}

}  // namespace game
