#include "game/Characters/CharacterCollider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/ShaderGlobals.h"

namespace game {

void CharacterCollider::OnCreate() {
    m_Collider = GetComponent<engine::BoxCollider>();
    if (engine::BoxCollider* box = m_Collider.Get()) {
        m_BoxCenter = box->center();
        m_BoxSize = box->size();
    }
}

void CharacterCollider::OnTriggerEnter(engine::Collider& other) {
    switch (other.layer()) {
        case k_CoinsLayerIndex: PickUpCollectible(other); break;
        case k_ObstacleLayerIndex: HitObstacle(other); break;
        case k_PowerupLayerIndex: PickUpPowerup(other); break;
        default: break;
    }
}

void CharacterCollider::PickUpCollectible(engine::Collider& /*other*/) {}

void CharacterCollider::HitObstacle(engine::Collider& /*other*/) {}

void CharacterCollider::PickUpPowerup(engine::Collider& /*other*/) {}

void CharacterCollider::Init() {
    if (engine::GameObject* ko = koParticle.Get()) ko->SetActive(false);
    s_BlinkingValueID = engine::ShaderGlobals::PropertyToID("_BlinkingValue");
    m_Invincible = false;
}

void CharacterCollider::SetBox(const glm::vec3& center, const glm::vec3& size) {
    m_BoxCenter = center;
    m_BoxSize = size;
    ApplyBox();
}

void CharacterCollider::Slide(bool sliding) {
    if (sliding) {
        m_BoxSize *= k_SlidingColliderScale;
        m_BoxCenter.y -= m_BoxSize.y * 0.5f;
    } else {
        m_BoxCenter.y += m_BoxSize.y * 0.5f;
        m_BoxSize *= k_NotSlidingColliderScale;
    }
    ApplyBox();
}

void CharacterCollider::SetInvincible(float timer) { StartCoroutine(InvincibleTimer(timer)); }

engine::Routine CharacterCollider::InvincibleTimer(float timer) {
    m_Invincible = true;
    float elapsed = 0.0f;
    float blink = 1.0f;
    float sinceToggle = 0.0f;
    while (elapsed < timer && m_Invincible) {
        SetBlinkingValue(blink);
        co_await engine::NextFrame{};
        elapsed += engine::Time::deltaTime();
        sinceToggle += engine::Time::deltaTime();
        if (sinceToggle > 0.1f) {
            sinceToggle = 0.0f;
            blink = 1.0f - blink;
        }
    }
    SetBlinkingValue(0.0f);
    m_Invincible = false;
}

void CharacterCollider::SetBlinkingValue(float value) {
    m_BlinkingValue = value;
    engine::ShaderGlobals::SetGlobalFloat(s_BlinkingValueID, value);
}

void CharacterCollider::ApplyBox() {
    if (engine::BoxCollider* box = m_Collider.Get()) {
        box->SetCenter(m_BoxCenter);
        box->SetSize(m_BoxSize);
    }
}

}  // namespace game
