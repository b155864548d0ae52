/*
 * Turns the runner's trigger contacts into game effects: pickups are credited and returned,
 * obstacles cost a life, and power-ups are handed to the input controller. Contacts arrive through
 * OnTriggerEnter, while OnUpdate moves the coins in magnetCoins towards this object until contact
 * collects them. A hit the runner survives starts InvincibleTimer, whose m_Invincible flag makes
 * HitObstacle ignore further obstacles; a fatal one fills the death record instead. Init must run
 * before any blinking, since it looks up the shader property that the timer writes.
 */
#include "game/Characters/CharacterCollider.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/base/Saturating.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/ShaderGlobals.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Consumable/Consumable.h"
#include "game/Obstacles/Obstacle.h"
#include "game/Tracks/TrackManager.h"
#include "game/World/Coin.h"

namespace game {

namespace {

// Room for the coins a magnet gathers before they arrive, so that pulling allocates nothing.
constexpr size_t k_ExpectedMagnetCoins = 64;

// Walks from runner to track to services, and gives null as soon as one link is absent, so callers
// need a single check.
RunServices* ServicesOf(const CharacterInputController* runner) {
    const TrackManager* manager = runner ? runner->trackManager.Get() : nullptr;
    return manager ? manager->services : nullptr;
}

}  // namespace

void CharacterCollider::OnCreate() {
    magnetCoins.reserve(k_ExpectedMagnetCoins);
    m_Audio = GetComponent<engine::AudioSource>();
    m_Collider = GetComponent<engine::BoxCollider>();
    // The stored box starts as a copy of the collider's own, so that Slide scales the real
    // dimensions. Without a collider the header's defaults remain.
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

void CharacterCollider::OnUpdate() {
    const glm::vec3 target = transform().position();
    // The pull is scaled by frame time: a frame of 0.02 s gives a step of 0.2 units.
    const float step = k_MagnetSpeed * engine::Time::deltaTime();
    for (const auto& handle : magnetCoins) {
        engine::GameObject* coin = handle.Get();
        if (!coin) continue;
        const glm::vec3 from = coin->transform().position();
        const glm::vec3 delta = target - from;
        const float distance = glm::length(delta);
        // A coin within one step lands exactly on the target instead of overshooting and swinging
        // back. With a step of 0.2, a coin 0.15 away arrives, while one 1.0 away ends 0.8 away.
        // This branch also keeps a zero distance out of the division.
        coin->transform().SetPosition(distance <= step || distance == 0.0f ? target : from + delta / distance * step);
    }
}

bool CharacterCollider::IsMagnetised(const engine::GameObject& coin) const {
    // Compares object identity over the whole list, so the cost grows with the number of coins
    // being pulled.
    return std::any_of(magnetCoins.begin(), magnetCoins.end(),
                       [&coin](const engine::Handle<engine::GameObject>& handle) { return handle.Get() == &coin; });
}

void CharacterCollider::PickUpCollectible(engine::Collider& other) {
    engine::GameObject& object = other.gameObject();
    // Off the magnet's list first: a coin back in the pool must never be pulled again.
    std::erase_if(magnetCoins, [&object](const engine::Handle<engine::GameObject>& handle) {
        // Handles that no longer resolve are dropped in the same pass, which keeps the list from
        // filling with dead entries.
        return !handle || handle.Get() == &object;
    });

    const Coin* coin = object.GetComponent<Coin>();
    if (!coin) return;
    CharacterInputController* runner = controller.Get();
    RunServices* services = ServicesOf(runner);
    if (coin->isPremium) {
        // Premium pickups go back through the track and ordinary coins through the coin pool;
        // either is destroyed when its owner is not there to take it.
        if (TrackManager* track = runner ? runner->trackManager.Get() : nullptr)
            track->Release(object);
        else
            world().Destroy(object);
        if (services) services->CreditPremium();
        if (runner) runner->SetPremium(engine::SaturatingAdd(runner->premium(), 1));
        PlayOnce(premiumSound);
    } else {
        if (Pooler* pool = Coin::coinPool())
            pool->Free(object);
        else
            world().Destroy(object);
        if (services) {
            services->CreditCoin();
            services->RaiseDiamondBoardScore();
        }
        if (runner) runner->SetCoins(engine::SaturatingAdd(runner->coins(), 1));
        PlayOnce(coinSound);
    }
}

int32_t CharacterCollider::HitHash() {
    // The name is hashed on the first call only, and later hits reuse the stored value.
    static const int32_t s_HitHash = engine::Animator::StringToHash("Hit");
    return s_HitHash;
}

void CharacterCollider::HitObstacle(engine::Collider& other) {
    CharacterInputController* runner = controller.Get();
    // This test precedes every side effect, so an ignored contact leaves the obstacle, the lives
    // and the running state untouched.
    if (!runner || m_Invincible || runner->IsCheatInvincible()) return;

    // The world stands, and this obstacle cannot hit again.
    runner->StopMoving();
    other.SetEnabled(false);
    engine::GameObject& hit = other.gameObject();
    if (Obstacle* obstacle = hit.GetComponent<Obstacle>())
        obstacle->Impacted();
    else
        world().Destroy(hit);

    // The life is taken before the test below, so that test sees the new count: going from 1 to 0
    // takes the death branch, with no invincibility started.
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

// Copies the run's figures at the moment of death, so later changes to the runner or track do not
// alter the record. Links that are missing leave an empty name or a zero.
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

void CharacterCollider::PickUpPowerup(engine::Collider& other) {
    CharacterInputController* runner = controller.Get();
    if (Consumable* consumable = other.gameObject().GetComponent<Consumable>(); consumable && runner)
        runner->UseConsumable(*consumable);
}

void CharacterCollider::PlayOnce(const std::shared_ptr<const engine::AudioClip>& clip) const {
    engine::AudioSource* source = m_Audio.Get();
    // Needs a source, a clip and an enabled, active component; otherwise the sound is skipped and
    // the caller carries on.
    if (source && clip && source->isActiveAndEnabled()) source->PlayOneShot(clip);
}

void CharacterCollider::ReleaseMagnetCoins() {
    // A run starts with no coin on its way in: those left over were handed out by the pool of a
    // run that is over, which a fresh run replaces.
    for (const auto& handle : magnetCoins)
        if (engine::GameObject* coin = handle.Get()) world().Destroy(*coin);
    magnetCoins.clear();
}

void CharacterCollider::Init() {
    ReleaseMagnetCoins();
    if (engine::GameObject* ko = koParticle.Get()) ko->SetActive(false);
    s_BlinkingValueID = engine::ShaderGlobals::PropertyToID("_BlinkingValue");
    // Besides allowing hits again, clearing the flag makes an InvincibleTimer still waiting from
    // earlier leave its loop when it next resumes.
    m_Invincible = false;
}

void CharacterCollider::SetBox(const glm::vec3& center, const glm::vec3& size) {
    m_BoxCenter = center;
    m_BoxSize = size;
    ApplyBox();
}

// The two branches undo each other, so calls must alternate: a second slide in a row would halve
// the box again. With height 1 and centre 0.5, sliding gives height 0.5 and centre 0.25, and the
// bottom stays at 0.
void CharacterCollider::Slide(bool sliding) {
    if (sliding) {
        m_BoxSize *= k_SlidingColliderScale;
        // The height is already halved here, so half of it is exactly how far the centre must
        // drop.
        m_BoxCenter.y -= m_BoxSize.y * 0.5f;
    } else {
        // The centre is raised before the size is doubled, because the shift must use the same
        // reduced height as on the way down.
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
    // The flag is tested along with the time, so clearing m_Invincible from outside ends the
    // blinking early. A timer of zero or less never enters the loop.
    while (elapsed < timer && m_Invincible) {
        SetBlinkingValue(blink);
        co_await engine::NextFrame{};
        elapsed += engine::Time::deltaTime();
        sinceToggle += engine::Time::deltaTime();
        // Time past the threshold is discarded at each toggle. With frames of 0.04 s the sum
        // reaches 0.12 on the third frame, so the value flips every 0.12 s, not every 0.1 s.
        if (sinceToggle > 0.1f) {
            sinceToggle = 0.0f;
            blink = 1.0f - blink;
        }
    }
    // The loop can end on either blink value, so the materials are put back to 0 explicitly.
    SetBlinkingValue(0.0f);
    m_Invincible = false;
}

void CharacterCollider::SetBlinkingValue(float value) {
    // Keeps a local copy beside the global shader value, so blinkingValue() can answer without
    // asking the renderer.
    m_BlinkingValue = value;
    engine::ShaderGlobals::SetGlobalFloat(s_BlinkingValueID, value);
}

// Pushes the stored centre and size to the collider together. Whatever changes either field must
// call this, or the physics box keeps its former shape.
void CharacterCollider::ApplyBox() {
    if (engine::BoxCollider* box = m_Collider.Get()) {
        box->SetCenter(m_BoxCenter);
        box->SetSize(m_BoxSize);
    }
}

}  // namespace game
