/*
 * Passes the given scene name to the world's scene loading.
 */
#include "game/Start/LevelLoader.h"

#include "engine/core/World.h"

namespace game {

void LevelLoader::LoadLevel(const std::string& name) { world().LoadScene(name); }

}  // namespace game
