#include "game/World/WorldCurver.h"

namespace game {

void WorldCurver::OnEnable() {}

void WorldCurver::OnUpdate() {}

}  // namespace game
