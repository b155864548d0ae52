#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/ui/UIEvent.h"

namespace game {

// The small board: when it starts it tells its listeners the name and score kept in the
// device's stored settings ("AAA" and 0 when nothing is stored).
class MiniLeaderboard : public engine::Component {
public:
    static constexpr const char* k_NameKey = "PlayerName";
    static constexpr const char* k_ScoreKey = "Score";

    engine::UIEvent<std::string, int> MiniboardEvent;

protected:
    void OnStart() override;
};

}  // namespace game
