#pragma once

#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "game/content/ContentTypes.h"

namespace game {

// Poses a character made of body parts after the state its animator is in: the run with its
// swinging legs and arms, the tucked jump, the low slide, the hit and the fall.
class CharacterPose : public engine::Component {
public:
    struct Part {
        engine::Handle<engine::GameObject> node;
        glm::vec3 restPosition{0.0f};
    };
    std::map<std::string, Part> parts;           // body parts by name
    std::vector<content::PoseDesc> poses;        // one per animator state that has a pose
    engine::Handle<engine::Animator> animator;

    // Applies the pose of `state` at `normalizedTime` of the state's cycle.
    void Apply(const std::string& state, float normalizedTime);
    const std::string& shownState() const { return m_Shown; }

protected:
    void OnUpdate() override;

private:
    // Where a part goes in the pose shown: swinging (+1 or -1, as legs and arms do) or still.
    struct Target {
        engine::Handle<engine::GameObject> node;
        glm::vec3 position{0.0f};
        glm::vec3 rotation{0.0f};  // Euler degrees, before the swing
        glm::quat still{1.0f, 0.0f, 0.0f, 0.0f};
        glm::quat stillAsKept{1.0f, 0.0f, 0.0f, 0.0f};
        float swing = 0.0f;
    };

    std::string m_Shown;
    std::vector<Target> m_Targets;
    const content::PoseDesc* m_TargetsPose = nullptr;
    size_t m_TargetsPoseCount = 0;
};

}  // namespace game
