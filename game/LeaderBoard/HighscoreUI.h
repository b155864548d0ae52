#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

// One row of a board screen: position, name and score over a background image on the row's
// own object.
class HighscoreUI : public engine::Component {
public:
    engine::Handle<engine::Text> number;
    engine::Handle<engine::Text> playerName;
    engine::Handle<engine::Text> score;
};

}  // namespace game
