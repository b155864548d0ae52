#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/physics/BoxCollider.h"

namespace game {

class CharacterInputController;

// The runner's collider object, child of the runner's root. Holds the box the runner
// collides with (shrunk while sliding), credits the pickups it touches at once, starts the
// power-ups, pulls magnetised coins in and keeps the blinking invincibility after a hit.
class CharacterCollider : public engine::Component {
public:
    engine::Handle<CharacterInputController> controller;
    engine::Handle<engine::GameObject> koParticle;  // knock-out effect, hidden at each run start
    std::shared_ptr<const engine::AudioClip> coinSound;     // for each ordinary coin
    std::shared_ptr<const engine::AudioClip> premiumSound;  // for each premium pickup
    // Coins on their way to the runner (the magnet fills it); pulled in every frame.
    std::vector<engine::Handle<engine::GameObject>> magnetCoins;

    static constexpr glm::vec3 k_SlidingColliderScale{1.0f, 0.5f, 1.0f};
    static constexpr glm::vec3 k_NotSlidingColliderScale{1.0f, 2.0f, 1.0f};
    static constexpr float k_DefaultInvinsibleTime = 2.0f;  // (sic)
    static constexpr int k_CoinsLayerIndex = 8;
    static constexpr int k_ObstacleLayerIndex = 9;
    static constexpr int k_PowerupLayerIndex = 10;
    static constexpr float k_MagnetSpeed = 10.0f;  // units per second of a magnetised coin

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
    // The source the pickup sounds and the power-up use sound play on.
    engine::AudioSource* audio() const { return m_Audio.Get(); }
    bool IsMagnetised(const engine::GameObject& coin) const;

    // The runner's box, relative to this object.
    glm::vec3 boxCenter() const { return m_BoxCenter; }
    glm::vec3 boxSize() const { return m_BoxSize; }
    void SetBox(const glm::vec3& center, const glm::vec3& size);

protected:
    void OnCreate() override;
    // The magnet's pull.
    void OnUpdate() override;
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
    void PlayOnce(const std::shared_ptr<const engine::AudioClip>& clip) const;
    void ReleaseMagnetCoins();

    static inline int s_BlinkingValueID = -1;
    engine::Handle<engine::BoxCollider> m_Collider;
    engine::Handle<engine::AudioSource> m_Audio;
    bool m_Invincible = false;
    float m_BlinkingValue = 0.0f;
    glm::vec3 m_BoxCenter{0.0f, 0.5f, 0.0f};
    glm::vec3 m_BoxSize{0.5f, 1.0f, 0.5f};
};

}  // namespace game
