#pragma once

#include "engine/core/Component.h"

namespace game {

// Marks the main menu's version area; the update panel itself is driven by UIHandler.
class VersionCheck : public engine::Component {};

}  // namespace game
