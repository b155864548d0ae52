#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "game/UI/MissionUI.h"

namespace game::scenes {

// The missions popup on a canvas of its own above the loadout and results screens: a title,
// the three rows and a close button. Hidden until opened.
class MissionScreens {
public:
    static constexpr const char* k_EntryTemplateName = "MissionEntry";
    static constexpr const char* k_EmptySlotTemplateName = "MissionEmptySlot";

    static MissionScreens Build(engine::World& world);

    void Open() const;
    void Close() const;

    engine::Handle<engine::GameObject> canvas;
    engine::Handle<engine::GameObject> panel;  // the popup's object (what Close hides)
    engine::Handle<MissionUI> popup;
    engine::Handle<engine::Button> closeButton;
};

}  // namespace game::scenes
