#pragma once

#include <string>

#include "engine/core/Component.h"

namespace game {

// A menu button that loads the scene it names.
class MainMenu : public engine::Component {
public:
    void LoadScene(const std::string& name);
};

}  // namespace game
