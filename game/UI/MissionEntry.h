#pragma once

#include <memory>

#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/Missions/MissionBase.h"

namespace game {

class MissionUI;

// One row of the missions popup: the description, the reward, and the progress or, once
// complete, the claim button.
class MissionEntry : public engine::Component {
public:
    void FillWithMission(const std::shared_ptr<MissionBase>& mission, MissionUI& owner);

    // Progress and target as whole numbers: "499 / 500".
    static std::string ProgressText(const MissionBase& mission);

    // Configuration.
    engine::Handle<engine::Text> descText;
    engine::Handle<engine::Text> rewardText;
    engine::Handle<engine::Text> progressText;
    engine::Handle<engine::Button> claimButton;
    engine::Handle<engine::Image> background;
    engine::Handle<engine::Image> RewardImage;
    glm::vec4 notCompletedColor{0.11f, 0.14f, 0.21f, 1.0f};
    glm::vec4 completedColor{0.13f, 0.45f, 0.24f, 1.0f};
};

}  // namespace game
