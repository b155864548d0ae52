#include "game/Characters/CharacterCollider.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/ShaderGlobals.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Obstacles/Obstacle.h"
#include "game/Tracks/TrackManager.h"

namespace game {

void CharacterCollider::OnCreate() {
    m_Collider = GetComponent<engine::BoxCollider>();
    m_Audio = GetComponent<engine::AudioSource>();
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

int32_t CharacterCollider::HitHash() {
    static const int32_t s_HitHash = engine::Animator::StringToHash("Hit");
    return s_HitHash;
}

void CharacterCollider::HitObstacle(engine::Collider& other) {
    CharacterInputController* runner = controller.Get();
    if (!runner || m_Invincible || runner->IsCheatInvincible()) return;

    // The world stands, and this obstacle cannot hit again.
    runner->StopMoving();
    other.SetEnabled(false);
    engine::GameObject& hit = other.gameObject();
    if (Obstacle* obstacle = hit.GetComponent<Obstacle>())
        obstacle->Impacted();
    else
        world().Destroy(hit);

    runner->SetCurrentLife(runner->currentLife() - 1);
    Character* player = runner->character.Get();
    // The hit state's RestartRunning sets the world going again unless the runner is dead.
    if (engine::Animator* animator = player ? player->animator.Get() : nullptr) animator->SetTrigger(HitHash());

    if (runner->currentLife() > 0) {
        if (player) PlayOnce(player->hitSound);
        StartCoroutine(InvincibleTimer(k_DefaultInvinsibleTime));
    } else {
        if (player) PlayOnce(player->deathSound);
        RecordDeath(hit);
    }
}

void CharacterCollider::RecordDeath(const engine::GameObject& hit) {
    const CharacterInputController* runner = controller.Get();
    const Character* player = runner ? runner->character.Get() : nullptr;
    const TrackManager* track = runner ? runner->trackManager.Get() : nullptr;
    const Obstacle* obstacle = hit.GetComponent<Obstacle>();
    const ThemeData* theme = track ? track->currentTheme() : nullptr;

    m_DeathData.character = player ? player->characterName : std::string();
    // Every obstacle the track lays names its kind; any other object on the obstacle layer
    // has no kind, so the record keeps the object's own name to tell what it was.
    m_DeathData.obstacleType = obstacle ? std::string(obstacle->kindName()) : hit.name();
    m_DeathData.themeUsed = theme ? theme->themeName : std::string();
    m_DeathData.coins = runner ? runner->coins() : 0;
    m_DeathData.premium = runner ? runner->premium() : 0;
    m_DeathData.score = track ? track->score().Get() : 0;
    m_DeathData.worldDistance = track ? track->worldDistance() : 0.0f;
}

void CharacterCollider::PlayOnce(const std::shared_ptr<const engine::AudioClip>& clip) const {
    engine::AudioSource* source = m_Audio.Get();
    if (source && clip && source->isActiveAndEnabled()) source->PlayOneShot(clip);
}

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
