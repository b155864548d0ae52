#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Template.h"
#include "engine/render/MeshFilter.h"
#include "game/Themes/ThemeData.h"
#include "game/Tracks/RunServices.h"
#include "game/Tracks/TrackSegment.h"
#include "game/World/ObjectPools.h"
#include "platform/tamper/ProtectedValue.h"

namespace game {

class CharacterInputController;
class ConsumableDatabase;

// A collider found by a box query, as the missions see it: the obstacle component on its
// object (none when it carries no obstacle), which placement of that copy it is (a pooled copy
// laid again is another obstacle) and whether that obstacle is a barrier across every lane.
struct OverlapHit {
    engine::Handle<engine::Component> obstacle;
    bool isAllLaneObstacle = false;
    uint64_t placement = 0;
};

// The run's world: keeps a chain of segments ahead of the runner, moves the runner along them
// at a speed rising from minSpeed to maxSpeed, counts distance, score and multiplier, starts
// each run with a countdown, keeps the clouds drifting, shifts the world back toward the
// origin and removes segments left behind.
class TrackManager : public engine::Component, public engine::IObjectRecycler {
public:
    using MultiplierModifier = std::function<int32_t(int32_t)>;

    static TrackManager* instance() { return s_Instance.Get(); }

    // Run control, driven by the run state.
    void Begin();  // a fresh run, or the continuation of one when isRerun is set
    void End();
    void StartMove(bool isRestart = true);
    void StopMove();

    // Segment placement; false when nothing could be laid (an empty or broken template).
    bool SpawnNewSegment();
    void ChangeZone();

    // Reading the run.
    float speedRatio() const { return (m_Speed - minSpeed) / (maxSpeed - minSpeed); }
    TrackSegment* currentSegment() const { return m_Segments.empty() ? nullptr : m_Segments.front().Get(); }
    // The score, kept and handed out so that a memory editor cannot change it unnoticed.
    platform::ProtectedInt score() const { return m_Score; }
    virtual int multiplier() const { return m_Multiplier; }
    virtual float worldDistance() const { return m_TotalWorldDistance; }
    float speed() const { return m_Speed; }
    float timeToStart() const { return m_TimeToStart; }
    float currentSegmentDistance() const { return m_CurrentSegmentDistance; }
    int32_t currentZone() const { return m_CurrentZone; }
    const std::vector<engine::Handle<TrackSegment>>& segments() const { return m_Segments; }
    const std::vector<engine::Handle<TrackSegment>>& pastSegments() const { return m_PastSegments; }
    const ThemeData* currentTheme() const { return m_CurrentThemeData; }
    bool isMoving() const { return m_IsMoving; }
    bool isRerun() const { return m_Rerun; }
    void SetRerun(bool rerun) { m_Rerun = rerun; }
    int32_t trackSeed() const { return m_TrackSeed; }
    void SetTrackSeed(int32_t seed) { m_TrackSeed = seed; }
    // The seed the last fresh run began with: the configured one, or the clock's.
    uint32_t runSeed() const { return m_RunSeed; }
    int32_t safeSegmentsLeft() const { return m_SafeSegementLeft; }
    int32_t previousSegment() const { return m_PreviousSegment; }
    float currentZoneDistance() const { return m_CurrentZoneDistance; }
    // Seconds of movement since a power-up, and since a premium pickup, was last laid; they
    // carry over from run to run.
    float timeSincePowerup() const { return m_TimeSincePowerup; }
    void SetTimeSincePowerup(float seconds) { m_TimeSincePowerup = seconds; }
    float timeSinceLastPremium() const { return m_TimeSinceLastPremium; }
    void SetTimeSinceLastPremium(float seconds) { m_TimeSinceLastPremium = seconds; }
    // The chance of a power-up, and of a premium pickup, at each place of a segment laid that
    // many seconds after the last one: it grows with every whole second, up to 1.
    static float PowerupChance(float secondsWithout);
    static float PremiumChance(float secondsWithout);
    int32_t liveCloudCount() const { return _parallaxRootChildren; }

    // The run's reusable copies: segments, obstacles, power-ups, premium pickups, clouds and
    // power-up effects. Topped up at each fresh run, they go with the manager's scene.
    ObjectPools& pools() { return m_Pools; }
    // Takes a copy the run is done with (a segment left behind, a pickup taken, a power-up or an
    // effect that ended, a cloud) out of play the way a destroy would, and back into the pools
    // at the end of the frame.
    void Release(engine::GameObject& copy);
    // The end of that frame: a segment goes back with everything on it.
    void Recycle(engine::GameObject& object) override;

    // The runner as the missions read it.
    virtual int runnerCoins() const;
    virtual bool isJumping() const;
    virtual bool isSliding() const;
    virtual glm::vec3 runnerRootPosition() const;  // world position of the runner's root
    virtual glm::vec3 runnerColliderSize() const;  // size of the runner's collider box
    // Fills `hits` with the colliders of the obstacle layer that overlap the world-aligned
    // box, at most hits.size() and k_OverlapHitCapacity of them, and returns how many it found.
    virtual int OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, std::span<OverlapHit> hits) const;

    // Configuration (set in the scene).
    std::vector<MultiplierModifier> modifyMultiply;  // rewrite the multiplier each frame, in order
    engine::Handle<CharacterInputController> characterController;
    float minSpeed = 5.0f;
    float maxSpeed = 10.0f;
    int32_t speedStep = 4;
    float laneOffset = 1.0f;
    const ConsumableDatabase* consumableDatabase = nullptr;  // the power-ups the track may lay
    engine::Handle<engine::MeshFilter> skyMeshFilter;  // receives the theme's sky mesh
    engine::Handle<engine::GameObject> parallaxRoot;  // parent of the clouds; none: no clouds
    float parallaxRatio = 0.5f;
    std::function<void(TrackSegment&)> newSegmentCreated;
    std::function<void(TrackSegment&)> currentSegementChanged;  // (sic)
    const ThemeData* m_CurrentThemeData = nullptr;     // (sic) the theme of every run
    engine::Template* QuillanCharacter = nullptr;      // (sic) the hero copied for every fresh run
    engine::Handle<engine::GameObject> mainCamera;     // follows the runner during a run
    RunServices* services = nullptr;                   // profile, missions, analytics, music

    bool isLoaded = false;
    engine::Handle<engine::GameObject> newChar;  // the run's copy of the hero

    static constexpr float k_FloatingOriginThreshold = 10000.0f;
    static constexpr float k_CountdownToStartLength = 5.0f;
    static constexpr float k_CountdownSpeed = 1.5f;
    static constexpr float k_StartingSegmentDistance = 2.0f;
    static constexpr int32_t k_StartingSafeSegments = 2;
    static constexpr int32_t k_StartingCoinPoolSize = 256;
    static constexpr int32_t k_DesiredSegmentCount = 10;
    static constexpr float k_SegmentRemovalDistance = -30.0f;  // from a past segment's far end to the runner
    static constexpr float k_Acceleration = 0.2f;
    static constexpr size_t k_OverlapHitCapacity = 8;  // the barrier mission's buffer
    static constexpr float k_CollectibleSpacing = 1.5f;  // between the places of a segment's collectibles
    static constexpr size_t k_MaxPastSegments = 8;     // kept behind the runner at most, whatever their z
    // Segments the pools make ready for a run: those ahead, and the few just left behind.
    static constexpr int32_t k_PooledSegmentCount = k_DesiredSegmentCount + 2;
    static constexpr int32_t k_PooledPickupCount = 4;  // of each power-up and premium pickup
    static constexpr int32_t k_PooledEffectCount = 2;  // of each power-up's effect

    // The run's frame step (also called by the engine each frame while the manager is active).
    void FrameStep();

protected:
    void OnCreate() override;
    void OnUpdate() override { FrameStep(); }
    void OnDestroy() override;

private:
    engine::Routine WaitToStart();
    void SupplyClouds();
    void MoveClouds(const glm::vec3& runnerBefore, const glm::vec3& pos);
    void RemoveClouds(float runnerZ);
    void RemovePastSegments(float runnerZ);
    void UpdateMultiplier();
    void ReportGameStart();
    void ApplyThemeLook();
    // Makes the copies a run in full swing takes, so that its frames build nothing.
    void WarmPools();
    // The obstacles of a segment, then its collectibles.
    void SpawnObstacle(TrackSegment& segment);
    // Coins in a line along the segment that steps aside for obstacles, with now and then a
    // power-up or a premium pickup in the line.
    void SpawnCoinAndPowerup(TrackSegment& segment);

    static inline engine::Handle<TrackManager> s_Instance;

    float m_TimeToStart = -1.0f;
    int32_t m_TrackSeed = -1;
    uint32_t m_RunSeed = 0;
    float m_CurrentSegmentDistance = 0.0f;
    float m_TotalWorldDistance = 0.0f;
    bool m_IsMoving = false;
    float m_Speed = 0.0f;
    float m_TimeSincePowerup = 0.0f;
    float m_TimeSinceLastPremium = 0.0f;
    int32_t m_Multiplier = 0;
    std::vector<engine::Handle<TrackSegment>> m_Segments;
    std::vector<engine::Handle<TrackSegment>> m_PastSegments;
    int32_t m_SafeSegementLeft = 0;  // (sic)
    int32_t m_CurrentZone = 0;
    float m_CurrentZoneDistance = 0.0f;
    int32_t m_PreviousSegment = -1;
    platform::ProtectedInt m_Score;  // masked and sealed: a memory search finds only its decoy
    float m_ScoreAccum = 0.0f;
    bool m_Rerun = false;
    glm::vec3 m_CameraOriginalPos{0.0f};
    glm::quat m_CameraOriginalRotation{1.0f, 0.0f, 0.0f, 0.0f};  // a run that ends on a bend must not leave the view askew
    ObjectPools m_Pools;

    int32_t _parallaxRootChildren = 0;                        // (sic) live clouds
    int32_t _spawnedSegments = 0;                             // (sic) segments ahead of the runner
    glm::vec3 _offScreenSpawnPos{-100.0f, -100.0f, -100.0f};  // (sic) where a new segment is copied
};

}  // namespace game
