#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

// A power-up's picture with a count beside it, for the screens that list the player's stock;
// those screens fill both.
class ConsumableIcon : public engine::Component {
public:
    engine::Handle<engine::Text> numberTxt;
    engine::Handle<engine::Image> iconImg;
};

}  // namespace game
