#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/Characters/Character.h"
#include "game/Characters/CharacterCollider.h"
#include "game/Consumable/Consumable.h"
#include "game/Replay/RunLog.h"

namespace game {

class TrackManager;

// What the runner reads of the input in one frame: arrow keys that went down, and the one
// finger on the screen (when exactly one touches it).
struct ControlInput {
    bool leftDown = false;
    bool rightDown = false;
    bool upDown = false;
    bool downDown = false;
    int touchCount = 0;
    glm::vec2 touchPosition{0.0f};  // pixels
    bool touchBegan = false;        // the finger touched down this frame
    bool touchEnded = false;        // it lifted (or was taken away) this frame
    float screenWidth = 1.0f;       // pixels
};

// The runner's root: turns arrow keys and swipes into lane changes, jumps and slides, moves
// the collider object toward its lane and jump height, and keeps the counters of the run.
class CharacterInputController : public engine::Component {
public:
    // Configuration.
    engine::Handle<TrackManager> trackManager;
    engine::Handle<Character> character;
    engine::Handle<CharacterCollider> characterCollider;
    engine::Handle<engine::GameObject> blobShadow;
    float laneChangeSpeed = 1.0f;
    int maxLife = 3;
    float jumpLength = 2.0f;
    float jumpHeight = 1.2f;
    float slideLength = 2.0f;
    engine::Handle<Consumable> inventory;  // the power-up carried into the run (inactive object)
    std::shared_ptr<const engine::AudioClip> slideSound;
    std::shared_ptr<const engine::AudioClip> powerUpUseSound;
    engine::Handle<engine::AudioSource> powerupSource;

    static constexpr int k_StartingLane = 1;
    static constexpr float k_GroundingSpeed = 80.0f;
    static constexpr float k_ShadowRaycastDistance = 100.0f;
    static constexpr float k_ShadowGroundOffset = 0.01f;
    static constexpr float k_TrackSpeedToJumpAnimSpeedRatio = 0.6f;
    static constexpr float k_SwipeThreshold = 0.01f;  // of the screen width

    // Counters of the run.
    int coins() const { return m_Coins; }
    void SetCoins(int value) { m_Coins = value; }
    int premium() const { return m_Premium; }
    void SetPremium(int value) { m_Premium = value; }
    int currentLife() const { return m_CurrentLife; }
    void SetCurrentLife(int value) { m_CurrentLife = value; }
    bool isJumping() const { return m_Jumping; }
    bool isSliding() const { return m_Sliding; }
    bool isRunning() const { return m_IsRunning; }
    int currentLane() const { return m_CurrentLane; }
    glm::vec3 targetPosition() const { return m_TargetPosition; }
    int obstacleLayerMask() const { return m_ObstacleLayer; }

    // Run life cycle, driven by the track manager.
    void Init();   // fresh run start
    void Begin();  // every run start
    void StartRunning();
    void StartMoving();
    void StopMoving();
    void End();

    // Actions.
    void ChangeLane(int direction);
    void Jump();
    void StopJumping();
    void Slide();
    void StopSliding();

    // Power-ups. The active ones are in the order they started; the run ticks them.
    const std::vector<engine::Handle<Consumable>>& consumables() const { return m_ActiveConsumables; }
    // Starts a power-up (a pickup touched, or the carried one): the same kind already in effect
    // starts its time again instead, and `c` goes.
    void UseConsumable(Consumable& c);
    // Uses the carried power-up when it may be used now; the run screen's inventory button.
    void UseInventory();
    // Ends every active power-up in order, destroys them and empties the list.
    void CleanConsumable();
    // Takes an ended power-up out of the list (the run does it once it released it).
    void RemoveConsumable(const Consumable& c);
    // A power-up copy that is done (ended, or the same kind already in effect) goes back to
    // the run's pools, the way it would be destroyed; without a track it is destroyed.
    void ReleaseConsumable(Consumable& c);

    void CheatInvincible(bool invincible) { m_IsInvincible = invincible; }
    bool IsCheatInvincible() const { return m_IsInvincible; }

    // The frames of the run so far in which game time went on (a pause adds none), from the
    // fresh start; moves are told by this count.
    uint32_t runFrame() const { return m_RunFrame; }
    // Makes one move as the input would (what a replay calls).
    void Perform(RunAction action);
    // Told of each move the control makes, keys and swipes alike, before it is made.
    std::function<void(RunAction)> actionTaken;
    // While set, the input system is not read: this makes the frame's moves (a replay).
    std::function<void(CharacterInputController&)> replayInput;
    // Told at the end of each of the runner's frames, once it stands where the frame put it
    // (the path of the run is sampled there).
    std::function<void(const CharacterInputController&)> frameDone;

    // One frame of control: the input, then the motion of the collider object and shadow.
    void HandleInput(const ControlInput& input);
    void UpdateMotion(float deltaTime);

    // The input of this frame as the engine's input system reports it.
    static ControlInput ReadInput();

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void StopJumpAndSlide();
    // A jump or a slide covers more ground the faster the run goes.
    static float StretchedLength(const TrackManager& manager, float length);
    // Plays the move's animation (`flag`) at the pace that fills its stretch of track.
    void StartMoveAnimation(const TrackManager& manager, float length, const char* flag);
    void PlaceShadow();
    bool isListenerPaused() const;
    void PlayOnce(const std::shared_ptr<const engine::AudioClip>& clip) const;

    std::vector<engine::Handle<Consumable>> m_ActiveConsumables;
    std::vector<engine::Handle<Consumable>> m_EndingConsumables;  // those CleanConsumable is ending
    int m_Coins = 0;
    int m_Premium = 0;
    int m_CurrentLife = 0;
    uint32_t m_RunFrame = 0;
    int m_ObstacleLayer = 0;
    bool m_IsInvincible = false;
    bool m_IsRunning = false;
    bool m_Jumping = false;
    float m_JumpStart = 0.0f;
    bool m_Sliding = false;
    float m_SlideStart = 0.0f;
    int m_CurrentLane = k_StartingLane;
    glm::vec3 m_TargetPosition{0.0f};
    const glm::vec3 k_StartingPosition{0.0f, 0.0f, 2.0f};
    engine::Handle<engine::AudioSource> m_Audio;
    glm::vec2 m_StartingTouch{0.0f};
    bool m_IsSwiping = false;
};

}  // namespace game
