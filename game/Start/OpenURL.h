#pragma once

#include <string>

#include "engine/core/Component.h"

namespace game {

// A button that opens a web page in the system browser.
class OpenURL : public engine::Component {
public:
    std::string websiteAddress;  // configuration, per button

    void OpenURLOnClick();
};

}  // namespace game
