#pragma once

#include <array>
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.h"
#include "engine/input/KeyCode.h"

namespace engine {
class Collider;
class InputSystem;
}  // namespace engine

namespace game {

class CharacterInputController;
class TrackManager;

// Plays a run the way a careful player would, for tests and benchmarks. It looks down the
// road through box queries on the obstacle, pickup and power-up layers (further the faster
// the run goes), sees each thing's box, acts on what it saw a few frames ago, and plays
// through the arrow keys in the engine's input, one key a frame, as a player's hands would.
// It never moves the runner nor reads what an obstacle or a pickup keeps to itself.
//
// An obstacle low enough is jumped, one high enough is slid under, anything else is walked
// around by changing to a lane it does not block (or will not block, for one that moves);
// among safe lanes it picks the one with more pickups and fewer moves.
class AutoplayBot {
public:
    struct Settings {
        int reactionFrames = 4;      // it acts on what it saw this many frames ago
        int scanEveryFrames = 2;     // it looks down the road every so many frames
    };

    // What the bot did so far.
    struct Counters {
        int laneChanges = 0;
        int jumps = 0;
        int slides = 0;
        int scans = 0;
    };

    AutoplayBot(TrackManager& track, CharacterInputController& runner, engine::InputSystem& input);
    AutoplayBot(TrackManager& track, CharacterInputController& runner, engine::InputSystem& input, Settings settings);

    // Call before each frame: lets go of last frame's key, looks, decides and presses at most
    // one key for the coming frame.
    void BeforeFrame();

    const Counters& counters() const { return m_Counters; }

    // The road's centre `distance` ahead of the runner (negative: behind), following the
    // segments as the runner will; false when the road does not reach that far.
    static bool PointAhead(const TrackManager& track, float distance, glm::vec3& position, glm::quat& rotation);

    static constexpr int k_MaxObstacles = 16;
    static constexpr int k_MaxPickups = 32;
    static constexpr int k_Lanes = 3;

private:
    // A box seen down the road, in road terms: along the road from the start of the run,
    // across it from its centre, and up from its surface.
    struct Seen {
        engine::Handle<engine::Collider> collider;
        float along = 0.0f;      // centre, world distance of the run
        float halfDepth = 0.0f;
        float across = 0.0f;     // centre
        float halfWidth = 0.0f;
        float bottom = 0.0f;
        float top = 0.0f;
        float alongSpeed = 0.0f;   // units per second, from two looks
        float acrossSpeed = 0.0f;
        bool isPowerup = false;
    };

    // One look down the road.
    struct View {
        int64_t frame = -1;    // -1: none yet
        double time = 0.0;     // game time of the look
        std::array<Seen, k_MaxObstacles> obstacles;
        int obstacleCount = 0;
        std::array<Seen, k_MaxPickups> pickups;
        int pickupCount = 0;
    };

    enum class Move { None, Jump, Slide, Wall };

    void Look(View& view, const View* previous);
    void AddSeen(View& view, engine::Collider& collider, float bandAlong, const glm::vec3& bandPosition,
                 const glm::quat& bandRotation, bool isObstacle);
    const View* ActingView() const;
    void Decide(const View& view);
    // What the runner does about `seen` when it is in its lane.
    Move MoveFor(const Seen& seen) const;
    // How far a jump timed for `seen` would clear its top (negative: it would not).
    float JumpClearance(const Seen& seen) const;
    // Where `seen` will be across the road once the runner gets there.
    float AcrossWhenReached(const Seen& seen, float ahead, float speed) const;
    bool Blocks(const Seen& seen, float acrossAtArrival, float reachedIn, int lane) const;
    void Press(engine::KeyCode key);

    TrackManager& m_Track;
    CharacterInputController& m_Runner;
    engine::InputSystem& m_Input;
    Settings m_Settings;
    Counters m_Counters;

    static constexpr int k_Views = 8;
    std::array<View, k_Views> m_Views;  // a ring, newest at m_NewestView
    int m_NewestView = -1;
    int64_t m_Frame = 0;
    engine::KeyCode m_HeldKey = engine::KeyCode::None;
    glm::vec3 m_StandingBox{0.5f, 1.5f, 0.5f};  // the runner's box when it is not sliding
    float m_StandingBottom = 0.0f;               // its bottom above the runner's feet
};

}  // namespace game
