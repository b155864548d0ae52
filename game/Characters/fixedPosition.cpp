/*
 * Looks up a Character anew each frame and pins it at local height 0.5.
 */
#include "game/Characters/fixedPosition.h"

#include "engine/core/World.h"

namespace game {

void fixedPosition::OnUpdate() {
    go = world().FindObjectOfType<Character>();
    if (Character* character = go.Get()) character->transform().SetLocalPosition({0.0f, 0.5f, 0.0f});
}

}  // namespace game
