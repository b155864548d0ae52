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
    engine::Handle<Consumable> linkedConsumable;
    engine::Handle<engine::Image> icon;
    engine::Handle<engine::Slider> slider;

protected:
    // The power-up is linked after the icon is copied, so the picture is taken before the
    // first frame rather than at creation.
    void OnStart() override;
    void OnUpdate() override;
};

}  // namespace game
