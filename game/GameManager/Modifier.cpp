/*
 * Gives the plain modifier's hooks, which let a run go unchanged.
 */
#include "game/GameManager/Modifier.h"

namespace game {

void Modifier::OnRunStart(GameState&) {}

void Modifier::OnRunTick(GameState&) {}

bool Modifier::OnRunEnd(GameState&) { return true; }

}  // namespace game
