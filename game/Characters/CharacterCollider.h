#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/physics/BoxCollider.h"

namespace game {

class CharacterInputController;

// The runner's collider object, child of the runner's root. Holds the box the runner
// collides with (shrunk while sliding) and the blinking invincibility after a hit.
class CharacterCollider : public engine::Component {
public:
    engine::Handle<CharacterInputController> controller;
    engine::Handle<engine::GameObject> koParticle;  // knock-out effect, hidden at each run start

    static constexpr glm::vec3 k_SlidingColliderScale{1.0f, 0.5f, 1.0f};
    static constexpr glm::vec3 k_NotSlidingColliderScale{1.0f, 2.0f, 1.0f};
    static constexpr float k_DefaultInvinsibleTime = 2.0f;  // (sic)
    static constexpr int k_CoinsLayerIndex = 8;
    static constexpr int k_ObstacleLayerIndex = 9;
    static constexpr int k_PowerupLayerIndex = 10;

    // At every run start: hides the knock-out effect and ends invincibility.
    void Init();
    // Halves the box for a slide keeping its bottom in place (true), or gives it back (false).
    void Slide(bool sliding);
    // Blinking invincibility for `timer` seconds.
    void SetInvincible(float timer);
    void SetInvincibleExplicit(bool invincible) { m_Invincible = invincible; }
    bool invincible() const { return m_Invincible; }
    float blinkingValue() const { return m_BlinkingValue; }  // what the runner's materials read

    engine::BoxCollider* collider() const { return m_Collider.Get(); }

    // The runner's box, relative to this object.
    glm::vec3 boxCenter() const { return m_BoxCenter; }
    glm::vec3 boxSize() const { return m_BoxSize; }
    void SetBox(const glm::vec3& center, const glm::vec3& size);

protected:
    void OnCreate() override;
    // Whatever the runner touches, told apart by the layer of its object.
    void OnTriggerEnter(engine::Collider& other) override;

private:
    // A coin or premium pickup (layer 8), an obstacle (layer 9), a power-up pickup (layer 10).
    void PickUpCollectible(engine::Collider& other);
    void HitObstacle(engine::Collider& other);
    void PickUpPowerup(engine::Collider& other);

    engine::Routine InvincibleTimer(float timer);
    void ApplyBox();
    void SetBlinkingValue(float value);

    static inline int s_BlinkingValueID = -1;
    engine::Handle<engine::BoxCollider> m_Collider;
    bool m_Invincible = false;
    float m_BlinkingValue = 0.0f;
    glm::vec3 m_BoxCenter{0.0f, 0.5f, 0.0f};
    glm::vec3 m_BoxSize{0.5f, 1.0f, 0.5f};
};

}  // namespace game
