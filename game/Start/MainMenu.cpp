/*
 * Hands the menu's chosen scene name to the world.
 */
#include "game/Start/MainMenu.h"

#include "engine/core/World.h"

namespace game {

void MainMenu::LoadScene(const std::string& name) { world().LoadScene(name); }

}  // namespace game
