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
    std::string m_Shown;
};

}  // namespace game
