#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/audio/AudioMixer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "game/UI/LicenceDisplayer.h"
#include "game/UI/Settings/DataDeleteConfirmation.h"
#include "game/UI/Settings/SettingPopup.h"

namespace game::scenes {

// The settings popup with its deletion confirmation, and the terms screen, built on a canvas
// object of the screen that owns them. Portrait layout in the canvas's reference pixels (540
// wide); every control is at least 48 high.
class SettingsScreens {
public:
    engine::Handle<SettingPopup> settings;
    engine::Handle<DataDeleteConfirmation> confirmation;

    // Both popups, hidden, on `parent`. `loadout` is what a confirmed deletion asks of the
    // screen behind (the loadout: UnequipPowerup, then Refresh); `mixer` null uses the music
    // player's.
    static SettingsScreens Build(engine::GameObject& parent, DataDeleteConfirmation::Owner loadout,
                                 std::shared_ptr<engine::AudioMixer> mixer = nullptr);
    // A button on `parent` that opens the settings popup.
    engine::Button& AddOpenButton(engine::GameObject& parent, glm::vec2 anchor, glm::vec2 position) const;
    void OpenSettings() const;

    // The terms screen over the whole of `parent`, shown until the player has accepted the terms.
    static LicenceDisplayer& BuildTerms(engine::GameObject& parent);
    // The terms of use (content/terms.txt).
    static std::string TermsText();
};

}  // namespace game::scenes
