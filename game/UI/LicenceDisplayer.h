#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace game {

// The terms of use, on the screen's root object: shown when the scene is made until the
// player has accepted them once (stored in the profile). Refusing closes the game.
class LicenceDisplayer : public engine::Component {
public:
    // Stores the acceptance, saves, hides.
    void Accepted();
    // Quits the application.
    void Refuse();
    void Close();

protected:
    void OnStart() override;

private:
    // Hides the screen once the player's profile is in and says the terms were accepted.
    engine::Routine HideIfAccepted();
};

}  // namespace game
