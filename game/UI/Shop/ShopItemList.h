#pragma once

#include <array>

#include "game/Consumable/ConsumableType.h"
#include "game/UI/Shop/ShopList.h"

namespace game {

class Consumable;

// The shop's power-ups: one row per kind the catalogue has, with the count the player owns.
class ShopItemList : public ShopList {
public:
    // Every power-up kind, in declaration order; kinds without a catalogue entry get no row.
    static constexpr std::array<ConsumableType, 6> s_ConsumablesTypes{
        ConsumableType::NONE,          ConsumableType::COIN_MAG,  ConsumableType::SCORE_MULTIPLAYER,
        ConsumableType::INVINCIBILITY, ConsumableType::EXTRALIFE, ConsumableType::MAX_COUNT};

    void Populate() override;
    // The owned count, and whether the player can still pay for one more.
    void RefreshButton(ShopItemListItem& row, const Consumable& powerup);
    // Pays for one power-up of the kind, adds it to the stock and saves; reported to analytics.
    void Buy(ConsumableType type);

    static constexpr const char* k_ItemType = "consumable";

private:
    // The catalogue's power-up of a kind, or null.
    static const Consumable* Lookup(ConsumableType type);
};

}  // namespace game
