#pragma once

#include <functional>

#include "engine/core/Component.h"

namespace game {

// The popup that asks before the player's data is reset. On the popup's root object; its
// buttons call Confirm, Deny and Close.
class DataDeleteConfirmation : public engine::Component {
public:
    // What the screen that opened the popup does to show the reset profile (the loadout: take
    // off the chosen power-up, then refresh).
    using Owner = std::function<void()>;

    // Shows the popup and remembers who opened it.
    void Open(Owner owner);
    // Resets the profile to the starting one (saved), lets the owner show it, hides.
    void Confirm();
    void Deny();
    void Close();

private:
    Owner m_LoadoutState;
};

}  // namespace game
