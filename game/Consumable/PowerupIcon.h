#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "game/Consumable/Consumable.h"

namespace game {

// An active power-up on the run screen: its picture, and a bar of the time it has left (full
// at its start, empty at its end).
class PowerupIcon : public engine::Component {
public:
    // Shows that power-up from now on: its picture and a full bar.
    void Link(Consumable& consumable);

    engine::Handle<Consumable> linkedConsumable;
    engine::Handle<engine::Image> icon;
    engine::Handle<engine::Slider> slider;

protected:
    // An icon linked by its field alone takes the picture before its first frame.
    void OnStart() override;
    void OnUpdate() override;
};

}  // namespace game
