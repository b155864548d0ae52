#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"

namespace game {

// While the profile in memory is not the player's stored one (its load failed, so saves are
// held back), keeps loading it again and says so with a quiet mark in a corner of the screen.
// The mark goes once a load succeeds. Without a profile there is nothing to sync and no mark.
class CloudSyncMark : public engine::Component {
public:
    static constexpr const char* k_Mark = "not synced";

    engine::Handle<engine::Text> text;  // where the mark is written; empty while synced

protected:
    void OnUpdate() override;
};

}  // namespace game
