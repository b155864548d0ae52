#pragma once

#include <string>

#include "engine/core/Component.h"

namespace game {

// A button that loads the scene it names.
class LevelLoader : public engine::Component {
public:
    void LoadLevel(const std::string& name);
};

}  // namespace game
