#pragma once

#include "game/UI/Shop/ShopList.h"

namespace game {

// A list kind kept for the accessories; the accessories screen (MyShopAccessories) builds
// its own columns, so this one has no rows.
class ShopAccessoriesList : public ShopList {
public:
    void Populate() override {}
};

}  // namespace game
