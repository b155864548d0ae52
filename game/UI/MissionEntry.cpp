#include "game/UI/MissionEntry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/UI/MissionUI.h"

namespace game {

namespace {

constexpr glm::vec4 k_White{1.0f, 1.0f, 1.0f, 1.0f};

// A value as a whole number, its fraction dropped; held within the range of an int, so a
// runaway progress never reads as garbage.
long long WholeNumber(float value) {
    if (std::isnan(value)) return 0;
    constexpr double k_Limit = static_cast<double>(std::numeric_limits<int>::max());
    return static_cast<long long>(std::trunc(std::clamp(static_cast<double>(value), -k_Limit, k_Limit)));
}

void Show(engine::Component* component, bool shown) {
    if (component) component->gameObject().SetActive(shown);
}

}  // namespace

std::string MissionEntry::ProgressText(const MissionBase& mission) {
    return std::to_string(WholeNumber(mission.progress)) + " / " + std::to_string(WholeNumber(mission.max));
}

void MissionEntry::FillWithMission(const std::shared_ptr<MissionBase>& mission, MissionUI& owner) {
    if (!mission) return;
    if (engine::Text* text = descText.Get()) text->text = mission->GetMissionDesc();
    if (engine::Text* text = rewardText.Get()) text->text = std::to_string(mission->reward);

    const bool complete = mission->isComplete();
    Show(claimButton.Get(), complete);
    Show(progressText.Get(), !complete);
    Show(RewardImage.Get(), !complete);
    if (engine::Image* image = background.Get()) image->color = complete ? completedColor : notCompletedColor;
    for (auto* text : {progressText.Get(), descText.Get()})
        if (text) text->color = k_White;
    if (complete) {
        if (engine::Text* text = rewardText.Get()) text->color = k_White;
        if (engine::Button* button = claimButton.Get()) {
            button->onClick.RemoveAllListeners();
            // The row may outlive neither the panel nor the mission: a claim after either has
            // gone does nothing.
            engine::Handle<MissionUI> panel(&owner);
            std::weak_ptr<MissionBase> claimed = mission;
            button->onClick.AddListener([panel, claimed] {
                std::shared_ptr<MissionBase> held = claimed.lock();
                if (MissionUI* ui = panel.Get(); ui && held) ui->Claim(*held);
            });
        }
    } else if (engine::Text* text = progressText.Get()) {
        text->text = ProgressText(*mission);
    }
}

}  // namespace game
