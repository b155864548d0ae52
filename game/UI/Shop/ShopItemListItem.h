#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

// One row of a shop list: the parts the lists fill in. The row template builds them.
class ShopItemListItem : public engine::Component {
public:
    engine::Handle<engine::Image> icon;          // picture of the thing sold
    engine::Handle<engine::Text> nameText;
    engine::Handle<engine::Text> pricetext;      // (sic) coin price
    engine::Handle<engine::Text> premiumText;    // premium price; its parent is the premium price tag
    engine::Handle<engine::Button> buyButton;    // its first child carries the label
    engine::Handle<engine::Button> selectButton;
    engine::Handle<engine::Text> countText;      // owned count (power-ups)
    std::string buyButtonSprite;                 // look of an active buy button
    std::string disabledButtonSprite;            // look of the buy button of an owned thing
};

}  // namespace game
