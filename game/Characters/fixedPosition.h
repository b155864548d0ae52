#pragma once

#include "engine/core/Component.h"
#include "game/Characters/Character.h"

namespace game {

// Pins whichever character is in the scene half a unit above its parent (menu displays).
class fixedPosition : public engine::Component {  // (sic)
public:
    engine::Handle<Character> go;

protected:
    void OnUpdate() override;
};

}  // namespace game
