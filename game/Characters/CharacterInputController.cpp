/*
 * Turns input into moves and moves into motion. A replay or the polled keys and touch choose a
 * move, which records a lane target or the distance at which a jump or slide began. UpdateMotion
 * then compares that state with the track's travelled distance and shifts the collider object, not
 * the root. A jump and a slide cancel one another, and lane changes, jumps and slides are refused
 * until StartRunning or StartMoving sets m_IsRunning. Active power-ups sit in one list of handles
 * that UseConsumable fills and CleanConsumable ends.
 */
#include "game/Characters/CharacterInputController.h"

#include <cmath>
#include <numbers>
#include <typeinfo>

#include "engine/audio/AudioListener.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/physics/Physics.h"
#include "game/World/Layers.h"
#include "game/Tracks/TrackManager.h"

namespace game {

namespace {

// Moves `from` toward `to` by at most `maxDistance`, landing on it when that close.
glm::vec3 MoveTowards(const glm::vec3& from, const glm::vec3& to, float maxDistance) {
    const glm::vec3 delta = to - from;
    const float distance = glm::length(delta);
    // The zero test keeps the division below from a zero length even if maxDistance is negative.
    if (distance <= maxDistance || distance == 0.0f) return to;
    return from + delta / distance * maxDistance;
}

float MoveTowards(float from, float to, float maxDelta) {
    if (std::fabs(to - from) <= maxDelta) return to;
    return from + (to > from ? maxDelta : -maxDelta);
}

bool Approximately(float a, float b) {
    // The tolerance is a millionth of the larger value but at least 0.000008, so a comparison with
    // zero can still succeed.
    return std::fabs(b - a) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), 1e-6f * 8.0f);
}

// More than the four kinds can ever be in effect at once.
constexpr size_t k_ExpectedPowerups = 8;

}  // namespace

void CharacterInputController::OnCreate() {
    m_ActiveConsumables.reserve(k_ExpectedPowerups);
    m_EndingConsumables.reserve(k_ExpectedPowerups);
    m_IsRunning = false;
    m_Premium = 0;
    m_CurrentLife = 0;
    m_Sliding = false;
}

// ---------------------------------------------------------------------------------------------
// Run life cycle

void CharacterInputController::Init() {
    transform().SetPosition(k_StartingPosition);
    m_CurrentLane = k_StartingLane;
    // Zero is the place of the starting lane: ChangeLane computes laneOffset * (1 - 1) for lane 1.
    m_TargetPosition = glm::vec3(0.0f);
    if (CharacterCollider* collider = characterCollider.Get()) collider->transform().SetLocalPosition(glm::vec3(0.0f));
    m_CurrentLife = maxLife;
    m_RunFrame = 0;
    m_Audio = GetComponent<engine::AudioSource>();
    // Kept as a bit mask, not a layer number, because the shadow's raycast takes a mask.
    m_ObstacleLayer = 1 << Layers::NameToLayer("Obstacle");
}

void CharacterInputController::Begin() {
    m_IsRunning = false;
    // A run that ended (or was lost) mid-slide or mid-jump must not hand the next one a half
    // box, a stale start distance or a refused down key.
    StopJumpAndSlide();
    if (Character* player = character.Get()) {
        player->SetAnimatorBool("Dead", false);
        // The last hit's trigger went unused while the runner fell; left set, a continued run
        // would play the hit and set the world going in the middle of its countdown.
        if (engine::Animator* animator = player->animator.Get()) animator->ResetTrigger("Hit");
    }
    if (CharacterCollider* collider = characterCollider.Get()) collider->Init();
    // Only drops the handles; ending and releasing the power-ups is the work of CleanConsumable,
    // which End calls.
    m_ActiveConsumables.clear();
}

void CharacterInputController::StartRunning() {
    m_IsRunning = true;
    if (Character* player = character.Get()) {
        player->PlayAnimation("runStart");
        player->SetAnimatorBool("Moving", true);
    }
}

// Reopens the controls without touching the animator, unlike StartRunning.
void CharacterInputController::StartMoving() { m_IsRunning = true; }

void CharacterInputController::StopMoving() {
    // From here ChangeLane, Jump and Slide do nothing, though UpdateMotion still runs and can
    // finish a move under way.
    m_IsRunning = false;
    if (TrackManager* manager = trackManager.Get()) manager->StopMove();
    if (Character* player = character.Get()) player->SetAnimatorBool("Moving", false);
}

void CharacterInputController::End() {
    StopJumpAndSlide();
    CleanConsumable();
}

void CharacterInputController::StopJumpAndSlide() {
    StopJumping();
    StopSliding();
}

// ---------------------------------------------------------------------------------------------
// Actions

void CharacterInputController::ChangeLane(int direction) {
    if (!m_IsRunning) return;
    const int targetLane = m_CurrentLane + direction;
    // Lanes run 0, 1, 2 from left to right; a step past the edge is ignored.
    if (targetLane < 0 || targetLane > 2) return;
    m_CurrentLane = targetLane;
    const float laneOffset = trackManager ? trackManager->laneOffset : 1.0f;
    // Sets only the goal; UpdateMotion carries the body there over the next frames. With an offset
    // of 1 the lanes lie at x = -1, 0 and 1.
    m_TargetPosition = glm::vec3(laneOffset * static_cast<float>(m_CurrentLane - 1), 0.0f, 0.0f);
}

void CharacterInputController::Jump() {
    if (!m_IsRunning || m_Jumping) return;
    TrackManager* manager = trackManager.Get();
    if (!manager) return;
    // Ending the slide first also tells the collider to leave its sliding state, which must not
    // last into the jump.
    if (m_Sliding) StopSliding();

    // The jump is timed by distance travelled, so it needs the track's reading at take-off rather
    // than a clock.
    m_JumpStart = manager->worldDistance();
    StartMoveAnimation(*manager, jumpLength, "Jumping");
    if (Character* player = character.Get()) PlayOnce(player->jumpSound);
    m_Jumping = true;
}

// Leaves the body where it is in the air. With m_Jumping off, UpdateMotion aims at height zero and
// brings it down at laneChangeSpeed.
void CharacterInputController::StopJumping() {
    if (!m_Jumping) return;
    if (Character* player = character.Get()) player->SetAnimatorBool("Jumping", false);
    m_Jumping = false;
}

void CharacterInputController::Slide() {
    if (!m_IsRunning || m_Sliding) return;
    TrackManager* manager = trackManager.Get();
    if (!manager) return;
    // The jump's arc stops here, so the body sinks toward the ground while the slide is already
    // counting its distance.
    if (m_Jumping) StopJumping();

    m_SlideStart = manager->worldDistance();
    StartMoveAnimation(*manager, slideLength, "Sliding");
    PlayOnce(slideSound);
    m_Sliding = true;
    if (CharacterCollider* collider = characterCollider.Get()) collider->Slide(true);
}

float CharacterInputController::StretchedLength(const TrackManager& manager, float length) {
    // A length of 2 at a speed ratio of 0.5 becomes 3 units of track.
    return length * (1.0f + manager.speedRatio());
}

void CharacterInputController::StartMoveAnimation(const TrackManager& manager, float length, const char* flag) {
    // Speed over length is the inverse of the time the move takes, so a shorter move plays faster.
    // At speed 10, length 2 and speed ratio 0 this gives 0.6 * (10 / 2) = 3. It is set once, at
    // the start of the move, and jumps and slides share the JumpSpeed parameter.
    const float animSpeed = k_TrackSpeedToJumpAnimSpeedRatio * (manager.speed() / StretchedLength(manager, length));
    if (Character* player = character.Get()) {
        player->SetAnimatorFloat("JumpSpeed", animSpeed);
        player->SetAnimatorBool(flag, true);
    }
}

void CharacterInputController::StopSliding() {
    if (!m_Sliding) return;
    if (Character* player = character.Get()) player->SetAnimatorBool("Sliding", false);
    m_Sliding = false;
    if (CharacterCollider* collider = characterCollider.Get()) collider->Slide(false);
}

// ---------------------------------------------------------------------------------------------
// Power-ups

void CharacterInputController::UseConsumable(Consumable& c) {
    // The sound comes before the search for the same kind, so a restarted power-up is heard too.
    if (CharacterCollider* collider = characterCollider.Get()) {
        engine::AudioSource* source = collider->audio();
        if (source && powerUpUseSound && source->isActiveAndEnabled()) source->PlayOneShot(powerUpUseSound);
    }

    // The same kind again restarts the one in effect instead of stacking.
    for (const auto& handle : m_ActiveConsumables) {
        Consumable* active = handle.Get();
        // typeid on the objects rather than the pointers compares the actual kinds, not the common
        // base type.
        if (active && active != &c && typeid(*active) == typeid(c)) {
            active->ResetTime();
            // Here c never enters the list and Started is not called on it; callers must not use
            // it after this.
            ReleaseConsumable(c);
            return;
        }
    }

    c.gameObject().SetParent(&gameObject(), false);
    c.gameObject().SetActive(false);
    // Listed before Started runs, so code reached from that call already finds it in
    // consumables().
    m_ActiveConsumables.emplace_back(&c);
    c.Started(*this);
}

void CharacterInputController::UseInventory() {
    Consumable* carried = inventory.Get();
    if (!carried || !carried->CanBeUsed(*this)) return;
    // Reported here and not in HandleInput, because the inventory button calls this method
    // directly. It comes after the checks, so a refused use is not recorded.
    if (actionTaken) actionTaken(RunAction::USE_POWERUP);
    UseConsumable(*carried);
    // By now the object is either in the active list or released, so the slot must let go of it or
    // it could be used twice.
    inventory.Reset();
}

void CharacterInputController::CleanConsumable() {
    // Out of the list before they end: an ending power-up brings back the sound of the others
    // still in the list, and these are all going.
    m_EndingConsumables.swap(m_ActiveConsumables);
    m_ActiveConsumables.clear();
    for (const auto& handle : m_EndingConsumables) {
        Consumable* consumable = handle.Get();
        if (!consumable) continue;
        // Ended needs the object intact, so the release has to follow it.
        consumable->Ended(*this);
        ReleaseConsumable(*consumable);
    }
    m_EndingConsumables.clear();
}

void CharacterInputController::ReleaseConsumable(Consumable& c) {
    if (TrackManager* track = trackManager.Get())
        track->Release(c.gameObject());
    else
        world().Destroy(c.gameObject());
}

void CharacterInputController::RemoveConsumable(const Consumable& c) {
    // Matches by address, so another power-up of the same kind stays. The object itself is neither
    // ended nor released.
    std::erase_if(m_ActiveConsumables, [&c](const engine::Handle<Consumable>& handle) { return handle.Get() == &c; });
}

// ---------------------------------------------------------------------------------------------
// Per frame

void CharacterInputController::OnUpdate() {
    if (replayInput)
        replayInput(*this);
    else
        HandleInput(ReadInput());
    UpdateMotion(engine::Time::deltaTime());
    // Counted after the moves and the motion: a move made in the first frame after Init sees 0,
    // while frameDone in that same frame sees 1 if time went on.
    if (engine::Time::deltaTime() > 0.0f) ++m_RunFrame;
    if (frameDone) frameDone(*this);
}

void CharacterInputController::Perform(RunAction action) {
    switch (action) {
        case RunAction::LEFT: ChangeLane(-1); break;
        case RunAction::RIGHT: ChangeLane(1); break;
        case RunAction::JUMP: Jump(); break;
        case RunAction::SLIDE: Slide(); break;
        // UseInventory reports to actionTaken itself; the other four moves are silent when made
        // through here.
        case RunAction::USE_POWERUP: UseInventory(); break;
    }
}

void CharacterInputController::HandleInput(const ControlInput& input) {
    auto act = [this](RunAction action) {
        // Told even if the move is then refused, such as a jump in mid-air, so a listener hears of
        // attempts as well as moves made.
        if (actionTaken) actionTaken(action);
        Perform(action);
    };
    // Keys: at most one action a frame.
    if (input.leftDown)
        act(RunAction::LEFT);
    else if (input.rightDown)
        act(RunAction::RIGHT);
    else if (input.upDown)
        act(RunAction::JUMP);
    else if (input.downDown && !m_Sliding)
        act(RunAction::SLIDE);

    // One finger: a swipe longer than a hundredth of the screen width makes one move.
    if (input.touchCount != 1) return;
    // Measured before the began and ended flags are handled: a finger that lifts this frame still
    // gets its last stretch counted, and a new touch is not compared with itself.
    if (m_IsSwiping) {
        glm::vec2 diff = input.touchPosition - m_StartingTouch;
        const float width = input.screenWidth > 0.0f ? input.screenWidth : 1.0f;
        // Both axes are divided by the width, so the threshold is the same distance in either
        // direction: 10 pixels on a screen 1000 wide.
        diff = glm::vec2(diff.x / width, diff.y / width);
        if (glm::length(diff) > k_SwipeThreshold) {
            // The larger axis decides, and a tie counts as sideways. Touch y grows upward, so a
            // negative difference is a downward swipe.
            if (std::fabs(diff.y) > std::fabs(diff.x)) {
                act(diff.y < 0.0f ? RunAction::SLIDE : RunAction::JUMP);
            } else {
                act(diff.x >= 0.0f ? RunAction::RIGHT : RunAction::LEFT);
            }
            // Spent until a new touch begins, so a long drag makes one move rather than one per
            // frame.
            m_IsSwiping = false;
        }
    }
    if (input.touchBegan) {
        m_StartingTouch = input.touchPosition;
        m_IsSwiping = true;
    } else if (input.touchEnded) {
        m_IsSwiping = false;
    }
}

void CharacterInputController::UpdateMotion(float deltaTime) {
    TrackManager* manager = trackManager.Get();
    if (!manager) return;

    glm::vec3 verticalTargetPosition = m_TargetPosition;

    if (m_Sliding) {
        // The stretch is recomputed from the current speed ratio, so it can change mid-slide. A
        // slide of length 2 begun at 100 ends at 103 if the ratio is then 0.5.
        const float ratio = (manager->worldDistance() - m_SlideStart) / StretchedLength(*manager, slideLength);
        if (ratio >= 1.0f) StopSliding();
    }

    if (m_Jumping) {
        if (manager->isMoving()) {
            const float ratio = (manager->worldDistance() - m_JumpStart) / StretchedLength(*manager, jumpLength);
            if (ratio >= 1.0f) {
                m_Jumping = false;
                if (Character* player = character.Get()) player->SetAnimatorBool("Jumping", false);
            } else {
                // Half a sine wave over the jump: with a height of 1.2, a quarter of the way gives
                // about 0.85, halfway the full 1.2, and the end 0 again.
                verticalTargetPosition.y = std::sin(ratio * std::numbers::pi_v<float>) * jumpHeight;
            }
        } else if (!isListenerPaused()) {
            // The world has stopped under a jump. m_TargetPosition keeps y at zero, so the test
            // below passes and the jump ends; the body itself comes down through the step further
            // on.
            verticalTargetPosition.y = MoveTowards(verticalTargetPosition.y, 0.0f, k_GroundingSpeed * deltaTime);
            if (Approximately(verticalTargetPosition.y, 0.0f)) {
                if (Character* player = character.Get()) player->SetAnimatorBool("Jumping", false);
                m_Jumping = false;
            }
        }
    }

    if (CharacterCollider* collider = characterCollider.Get()) {
        engine::Transform& body = collider->transform();
        // One step limit covers sideways and vertical movement together, so laneChangeSpeed also
        // bounds how closely the body follows the jump's arc.
        body.SetLocalPosition(MoveTowards(body.localPosition(), verticalTargetPosition, laneChangeSpeed * deltaTime));
    }

    // Last, because the shadow is placed under the position the body has just taken.
    PlaceShadow();
}

void CharacterInputController::PlaceShadow() {
    engine::GameObject* shadow = blobShadow.Get();
    CharacterCollider* collider = characterCollider.Get();
    if (!shadow || !collider) return;
    const glm::vec3 body = collider->transform().position();
    engine::RaycastHit hit;
    // Starts one unit above the body and looks only for obstacles, so the shadow lies on top of
    // one beneath the runner. With no hit the ground is taken to be at height 0. The small offset
    // keeps the shadow just clear of the surface.
    if (engine::Physics::Raycast(body + glm::vec3(0, 1, 0), glm::vec3(0, -1, 0), hit, k_ShadowRaycastDistance,
                                 static_cast<uint32_t>(m_ObstacleLayer)))
        shadow->transform().SetPosition(hit.point + glm::vec3(0, k_ShadowGroundOffset, 0));
    else
        shadow->transform().SetPosition(glm::vec3(body.x, k_ShadowGroundOffset, body.z));
}

bool CharacterInputController::isListenerPaused() const { return engine::AudioListener::pause(); }

void CharacterInputController::PlayOnce(const std::shared_ptr<const engine::AudioClip>& clip) const {
    engine::AudioSource* source = m_Audio.Get();
    if (source && clip && source->isActiveAndEnabled()) source->PlayOneShot(clip);
}

ControlInput CharacterInputController::ReadInput() {
    ControlInput input;
    input.leftDown = engine::Input::GetKeyDown(engine::KeyCode::LeftArrow);
    input.rightDown = engine::Input::GetKeyDown(engine::KeyCode::RightArrow);
    input.upDown = engine::Input::GetKeyDown(engine::KeyCode::UpArrow);
    input.downDown = engine::Input::GetKeyDown(engine::KeyCode::DownArrow);
    input.screenWidth = static_cast<float>(engine::Screen::width());
    input.touchCount = engine::Input::touchCount();
    if (input.touchCount == 1) {
        const engine::Touch touch = engine::Input::GetTouch(0);
        if (touch.consumedByUI) {
            // A count of 0 makes HandleInput return before its swipe part, while the keys still
            // work.
            input.touchCount = 0;  // a touch that began on a button belongs to the UI
        } else {
            input.touchPosition = touch.position;
            input.touchBegan = touch.phase == engine::TouchPhase::Began;
            // A cancelled touch counts as lifted, otherwise the swipe would stay open with no
            // finger behind it.
            input.touchEnded = touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled;
        }
    }
    return input;
}

}  // namespace game
