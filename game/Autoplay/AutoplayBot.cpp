#include "game/Autoplay/AutoplayBot.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Tracks/TrackManager.h"
#include "game/World/Layers.h"

namespace game {

namespace {

constexpr float k_BandLength = 6.0f;         // the road ahead is looked at in boxes this long
constexpr float k_LookBehind = 1.0f;         // the first box starts this far behind the runner
constexpr float k_BaseLookAhead = 6.0f;      // it sees this far, plus
constexpr float k_LookAheadPerSpeed = 1.6f;  // this much per unit of speed
constexpr float k_BandHeight = 3.2f;         // from the road's surface up
constexpr float k_BandBelow = 0.6f;          // and this far down, for a slope's change halfway along a box
constexpr float k_SideMargin = 0.08f;        // room kept between the runner's box and a thing beside it
constexpr float k_StillSpeed = 0.3f;         // slower than this, a thing stands still
constexpr float k_Reach = 15.0f;             // pickups further than this do not count yet
constexpr float k_ComfortableClearance = 0.35f;  // a jump by choice clears a thing by this much
constexpr float k_NarrowClearance = 0.12f;       // a jump when there is no way around
constexpr uint32_t k_ObstacleMask = 1u << Layers::k_Obstacle;
constexpr uint32_t k_PickupMask = (1u << Layers::k_Pickups) | (1u << Layers::k_Powerups);
constexpr size_t k_FoundPerBand = 64;  // a box holding more is looked at again for obstacles alone

// Folds x back into [-limit, limit] the way a thing sweeping between the outer lanes turns.
float Reflect(float x, float limit) {
    if (limit <= 0.0f) return 0.0f;
    const float period = 4.0f * limit;
    float u = std::fmod(x + limit, period);
    if (u < 0.0f) u += period;
    return u <= 2.0f * limit ? u - limit : 3.0f * limit - u;
}

}  // namespace

AutoplayBot::AutoplayBot(TrackManager& track, CharacterInputController& runner, engine::InputSystem& input)
    : AutoplayBot(track, runner, input, Settings{}) {}

AutoplayBot::AutoplayBot(TrackManager& track, CharacterInputController& runner, engine::InputSystem& input,
                         Settings settings)
    : m_Track(track), m_Runner(runner), m_Input(input), m_Settings(settings) {
    m_Settings.reactionFrames = std::max(0, m_Settings.reactionFrames);
    m_Settings.scanEveryFrames = std::max(1, m_Settings.scanEveryFrames);
}

bool AutoplayBot::PointAhead(const TrackManager& track, float distance, glm::vec3& position, glm::quat& rotation) {
    const auto& segments = track.segments();
    float along = track.currentSegmentDistance() + distance;
    for (size_t i = 0; i < segments.size(); ++i) {
        const TrackSegment* segment = segments[i].Get();
        if (!segment) return false;
        const float length = segment->worldLength();
        // Behind the runner's segment the road is read off its start, straight on.
        if (along <= length || i + 1 == segments.size()) {
            if (along > length) return false;
            segment->GetPointAtInWorldUnit(std::max(along, 0.0f), position, rotation);
            if (along < 0.0f) position += rotation * glm::vec3(0.0f, 0.0f, along);
            return true;
        }
        along -= length;
    }
    return false;
}

void AutoplayBot::BeforeFrame() {
    if (m_HeldKey != engine::KeyCode::None) {
        m_Input.PushKey(m_HeldKey, false);
        m_HeldKey = engine::KeyCode::None;
    }
    if (!m_Runner.isSliding()) {
        if (const CharacterCollider* collider = m_Runner.characterCollider.Get()) {
            m_StandingBox = collider->boxSize();
            m_StandingBottom = collider->boxCenter().y - m_StandingBox.y * 0.5f;
        }
    }

    if (m_Frame % m_Settings.scanEveryFrames == 0) {
        const View* previous = m_NewestView >= 0 ? &m_Views[static_cast<size_t>(m_NewestView)] : nullptr;
        const int next = (m_NewestView + 1) % k_Views;
        View& view = m_Views[static_cast<size_t>(next)];
        Look(view, previous);
        m_NewestView = next;
    }
    if (m_Track.isMoving() && m_Runner.isRunning())
        if (const View* acting = ActingView()) Decide(*acting);
    ++m_Frame;
}

const AutoplayBot::View* AutoplayBot::ActingView() const {
    const View* best = nullptr;
    for (const View& view : m_Views)
        if (view.frame >= 0 && view.frame + m_Settings.reactionFrames <= m_Frame && (!best || view.frame > best->frame))
            best = &view;
    return best;
}

// ---------------------------------------------------------------------------------------------
// Looking

void AutoplayBot::Look(View& view, const View* previous) {
    ++m_Counters.scans;
    view.frame = m_Frame;
    view.time = engine::Time::time();
    view.obstacleCount = 0;
    view.pickupCount = 0;

    const float reach = k_BaseLookAhead + k_LookAheadPerSpeed * m_Track.speed();
    const glm::vec3 halfExtents(m_Track.laneOffset * 1.5f + 0.6f, (k_BandHeight + k_BandBelow) * 0.5f,
                                k_BandLength * 0.5f + 0.3f);
    // One query a box for obstacles and pickups together: the walk down the physics tree is
    // most of a look's cost.
    std::array<engine::Collider*, k_FoundPerBand> found{};
    for (float start = -k_LookBehind; start < reach; start += k_BandLength) {
        const float middle = start + k_BandLength * 0.5f;
        glm::vec3 position;
        glm::quat rotation;
        if (!PointAhead(m_Track, middle, position, rotation)) break;
        const glm::vec3 center = position + rotation * glm::vec3(0.0f, (k_BandHeight - k_BandBelow) * 0.5f, 0.0f);
        int count = engine::Physics::OverlapBox(center, halfExtents, rotation, k_ObstacleMask | k_PickupMask, found);
        if (static_cast<size_t>(count) == found.size()) {
            // Full (a magnet's cloud of coins, say): the pickups found are kept and the box is
            // looked at again for obstacles alone, so that none is left out.
            for (int i = 0; i < count; ++i)
                if (found[static_cast<size_t>(i)]->layer() != Layers::k_Obstacle)
                    AddSeen(view, *found[static_cast<size_t>(i)], middle, position, rotation, false);
            count = engine::Physics::OverlapBox(center, halfExtents, rotation, k_ObstacleMask, found);
        }
        for (int i = 0; i < count; ++i) {
            engine::Collider& collider = *found[static_cast<size_t>(i)];
            AddSeen(view, collider, middle, position, rotation, collider.layer() == Layers::k_Obstacle);
        }
    }

    // Two looks at the same thing tell how it moves.
    if (!previous || previous->frame < 0) return;
    const float elapsed = static_cast<float>(view.time - previous->time);
    if (elapsed <= 0.0f) return;
    for (int i = 0; i < view.obstacleCount; ++i) {
        Seen& seen = view.obstacles[static_cast<size_t>(i)];
        for (int j = 0; j < previous->obstacleCount; ++j) {
            const Seen& before = previous->obstacles[static_cast<size_t>(j)];
            if (!(before.collider == seen.collider)) continue;
            seen.alongSpeed = (seen.along - before.along) / elapsed;
            seen.acrossSpeed = (seen.across - before.across) / elapsed;
            if (std::fabs(seen.alongSpeed) < k_StillSpeed) seen.alongSpeed = 0.0f;
            if (std::fabs(seen.acrossSpeed) < k_StillSpeed) seen.acrossSpeed = 0.0f;
            break;
        }
    }
}

void AutoplayBot::AddSeen(View& view, engine::Collider& collider, float bandAlong, const glm::vec3& bandPosition,
                          const glm::quat& bandRotation, bool isObstacle) {
    const engine::Handle<engine::Collider> handle(&collider);
    std::span<Seen> list = isObstacle ? std::span<Seen>(view.obstacles.data(), static_cast<size_t>(view.obstacleCount))
                                      : std::span<Seen>(view.pickups.data(), static_cast<size_t>(view.pickupCount));
    for (const Seen& seen : list)
        if (seen.collider == handle) return;  // seen in the box before
    int& count = isObstacle ? view.obstacleCount : view.pickupCount;
    const int capacity = isObstacle ? k_MaxObstacles : k_MaxPickups;
    if (count >= capacity) return;

    // Its box as the collider turns it, turned into the road's frame at this stretch; for an
    // obstacle, at the road's point beside it, so that two looks from different stretches agree
    // on where it is. Not its world-aligned bounds: where the road heads off the world's axes,
    // those make a beam across it look metres deep, too deep to jump or slide under.
    const engine::ColliderShape shape = collider.WorldShape();
    const glm::vec3 center = shape.kind == engine::ColliderShape::Kind::Box ? shape.box.center : shape.sphere.center;
    glm::quat toRoad = glm::conjugate(bandRotation);
    glm::vec3 local = toRoad * (center - bandPosition);
    if (isObstacle) {
        glm::vec3 besidePosition;
        glm::quat besideRotation;
        if (PointAhead(m_Track, bandAlong + local.z, besidePosition, besideRotation)) {
            bandAlong += local.z;
            toRoad = glm::conjugate(besideRotation);
            local = toRoad * (center - besidePosition);
        }
    }
    glm::vec3 localHalf(shape.sphere.radius);
    if (shape.kind == engine::ColliderShape::Kind::Box) {
        const glm::mat3 turn = glm::mat3_cast(toRoad);
        localHalf = glm::vec3(0.0f);
        for (int axis = 0; axis < 3; ++axis)
            localHalf += glm::abs(turn * shape.box.axes[axis]) * shape.box.halfExtents[axis];
    }

    Seen& seen = isObstacle ? view.obstacles[static_cast<size_t>(count)] : view.pickups[static_cast<size_t>(count)];
    ++count;
    seen = Seen{};
    seen.collider = handle;
    seen.along = m_Track.worldDistance() + bandAlong + local.z;
    seen.halfDepth = localHalf.z;
    seen.across = local.x;
    seen.halfWidth = localHalf.x;
    seen.bottom = local.y - localHalf.y;
    seen.top = local.y + localHalf.y;
    seen.isPowerup = !isObstacle && collider.layer() == Layers::k_Powerups;
}

// ---------------------------------------------------------------------------------------------
// Deciding

AutoplayBot::Move AutoplayBot::MoveFor(const Seen& seen) const {
    const float boxBottom = m_StandingBottom;
    const float standingTop = boxBottom + m_StandingBox.y;
    const float halfDepth = m_StandingBox.z * 0.5f;
    if (seen.bottom >= standingTop + 0.05f || seen.top <= 0.02f) return Move::None;  // overhead, or flat
    // Something coming down the road is walked around: its time under a jump is too short to judge.
    if (seen.alongSpeed != 0.0f) return Move::Wall;

    // Only what is low is jumped by choice; a jump clears higher things only just.
    if (JumpClearance(seen) > k_ComfortableClearance) return Move::Jump;
    const float ratio = std::clamp(m_Track.speedRatio(), 0.0f, 1.0f);

    const float slide = m_Runner.slideLength * (1.0f + ratio);
    const float slideTop = boxBottom + m_StandingBox.y * 0.5f;
    if (seen.bottom > slideTop + 0.1f && slide > 2.0f * (seen.halfDepth + halfDepth) + 0.3f) return Move::Slide;
    return Move::Wall;
}

float AutoplayBot::JumpClearance(const Seen& seen) const {
    const float ratio = std::clamp(m_Track.speedRatio(), 0.0f, 1.0f);
    const float jump = m_Runner.jumpLength * (1.0f + ratio);
    const float window = (seen.halfDepth + m_StandingBox.z * 0.5f + 0.1f) / jump;  // of the jump spent over it
    if (window >= 0.5f) return -1.0f;
    return m_StandingBottom + m_Runner.jumpHeight * std::cos(std::numbers::pi_v<float> * window) - seen.top;
}

float AutoplayBot::AcrossWhenReached(const Seen& seen, float ahead, float speed) const {
    if (seen.acrossSpeed == 0.0f) return seen.across;
    const float closing = std::max(speed - seen.alongSpeed, 0.5f);
    const float seconds = std::max(ahead, 0.0f) / closing;
    return Reflect(seen.across + seen.acrossSpeed * seconds, m_Track.laneOffset);
}

bool AutoplayBot::Blocks(const Seen& seen, float acrossAtArrival, float reachedIn, int lane) const {
    const float laneX = m_Track.laneOffset * static_cast<float>(lane - 1);
    // A thing that moves sideways covers ground while the runner passes it, and the guess of
    // where it will be is the rougher the further off that is.
    const float closing = std::max(m_Track.speed() - seen.alongSpeed, 0.5f);
    const float passing = (2.0f * seen.halfDepth + m_StandingBox.z) / closing;
    const float spread = std::fabs(seen.acrossSpeed) * (passing + 0.1f + 0.1f * reachedIn);
    return std::fabs(acrossAtArrival - laneX) < seen.halfWidth + spread + m_StandingBox.x * 0.5f + k_SideMargin;
}

void AutoplayBot::Decide(const View& view) {
    const float now = m_Track.worldDistance();
    const float speed = std::max(m_Track.speed(), 0.1f);
    const float elapsed = static_cast<float>(engine::Time::time() - view.time);
    const float frame = std::max(engine::Time::deltaTime(), 1.0f / 240.0f);
    const float reach = k_BaseLookAhead + k_LookAheadPerSpeed * speed;
    const float halfDepth = m_StandingBox.z * 0.5f;
    const float ratio = std::clamp(m_Track.speedRatio(), 0.0f, 1.0f);
    const float jumpLength = m_Runner.jumpLength * (1.0f + ratio);
    const float slideLength = m_Runner.slideLength * (1.0f + ratio);
    const int lane = m_Runner.currentLane();
    const float laneSeconds = m_Track.laneOffset / std::max(m_Runner.laneChangeSpeed, 0.1f) + 1.5f * frame;

    std::array<float, k_Lanes> wall;  // how far ahead each lane is blocked for good
    wall.fill(reach);
    std::array<float, k_Lanes> nearest;  // the nearest thing of any kind in each lane
    nearest.fill(reach);
    std::array<int, k_Lanes> moves{};  // jumps and slides on the way to its wall
    // The nearest jump or slide in the runner's lane.
    Move action = Move::None;
    float actionAhead = reach;  // to its centre
    // The nearest thing in the runner's lane to be jumped only when there is no way around it.
    float lastResortAhead = reach;

    for (int i = 0; i < view.obstacleCount; ++i) {
        const Seen& seen = view.obstacles[static_cast<size_t>(i)];
        const float along = seen.along + seen.alongSpeed * elapsed;
        const float nearEdge = along - seen.halfDepth - now;
        const float farEdge = along + seen.halfDepth - now;
        if (farEdge < -halfDepth) continue;  // passed
        const Move move = MoveFor(seen);
        if (move == Move::None) continue;
        const float closing = std::max(speed - seen.alongSpeed, 0.5f);
        const float reachedIn = std::max(nearEdge - halfDepth, 0.0f) / closing;
        Seen moved = seen;
        moved.across = seen.across + seen.acrossSpeed * elapsed;
        const float acrossThen = AcrossWhenReached(moved, nearEdge, speed);
        for (int l = 0; l < k_Lanes; ++l) {
            if (!Blocks(moved, acrossThen, reachedIn, l)) continue;
            // In what the runner covers before they meet, for a thing that comes toward it.
            const float ahead = std::max(nearEdge, 0.0f) * speed / closing;
            nearest[static_cast<size_t>(l)] = std::min(nearest[static_cast<size_t>(l)], ahead);
            if (move == Move::Wall) {
                wall[static_cast<size_t>(l)] = std::min(wall[static_cast<size_t>(l)], ahead);
                if (l == lane && seen.alongSpeed == 0.0f && along - now < lastResortAhead &&
                    JumpClearance(seen) > k_NarrowClearance)
                    lastResortAhead = along - now;
                continue;
            }
            ++moves[static_cast<size_t>(l)];
            if (l == lane && along - now < actionAhead) {
                action = move;
                actionAhead = along - now;
            }
        }
    }

    // Jumps and slides come first: their moment is fixed by the road.
    const float nextAhead = actionAhead - speed * frame;  // where it will be when the key acts
    if (action == Move::Jump && !m_Runner.isJumping() && nextAhead <= jumpLength * 0.5f) {
        Press(engine::KeyCode::UpArrow);
        ++m_Counters.jumps;
        return;
    }
    if (action == Move::Slide && !m_Runner.isSliding()) {
        // Coming down from a jump takes a moment before the box is low enough.
        float lead = 0.0f;
        if (const CharacterCollider* collider = m_Runner.characterCollider.Get())
            lead = speed * std::max(collider->transform().localPosition().y, 0.0f) /
                   std::max(m_Runner.laneChangeSpeed, 0.1f);
        if (nextAhead <= slideLength * 0.5f + lead) {
            Press(engine::KeyCode::DownArrow);
            ++m_Counters.slides;
            return;
        }
    }

    // The lane: safe first, then pickups, then the fewest moves.
    std::array<float, k_Lanes> pickups{};
    for (int i = 0; i < view.pickupCount; ++i) {
        const Seen& seen = view.pickups[static_cast<size_t>(i)];
        const float ahead = seen.along - now;
        if (ahead < 0.0f || ahead > k_Reach) continue;
        for (int l = 0; l < k_Lanes; ++l) {
            const float laneX = m_Track.laneOffset * static_cast<float>(l - 1);
            if (ahead < wall[static_cast<size_t>(l)] && std::fabs(seen.across - laneX) < m_Track.laneOffset * 0.45f)
                pickups[static_cast<size_t>(l)] += seen.isPowerup ? 5.0f : 1.0f;
        }
    }
    auto reachable = [&](int target) {
        const int step = target > lane ? 1 : -1;
        for (int l = lane + step, n = 1; l != target + step; l += step, ++n) {
            const float there = speed * laneSeconds * static_cast<float>(n) + halfDepth + 0.3f;
            if (nearest[static_cast<size_t>(l)] < there) return false;
        }
        return true;
    };
    auto score = [&](int l) {
        return 4.0f * wall[static_cast<size_t>(l)] + 1.5f * pickups[static_cast<size_t>(l)] -
               2.0f * static_cast<float>(std::abs(l - lane)) - 1.0f * static_cast<float>(moves[static_cast<size_t>(l)]) +
               (l == 1 ? 0.5f : 0.0f);
    };
    int best = lane;
    float bestScore = score(lane);
    for (int l = 0; l < k_Lanes; ++l) {
        if (l == lane || !reachable(l)) continue;
        const float s = score(l);
        if (s > bestScore + 1.0f) {
            best = l;
            bestScore = s;
        }
    }
    if (best == lane) {
        const bool inTheWay = wall[static_cast<size_t>(lane)] <= lastResortAhead;
        if (inTheWay && !m_Runner.isJumping() && lastResortAhead - speed * frame <= jumpLength * 0.5f) {
            Press(engine::KeyCode::UpArrow);
            ++m_Counters.jumps;
        }
        return;
    }
    Press(best < lane ? engine::KeyCode::LeftArrow : engine::KeyCode::RightArrow);
    ++m_Counters.laneChanges;
}

void AutoplayBot::Press(engine::KeyCode key) {
    m_Input.PushKey(key, true);
    m_HeldKey = key;
}

}  // namespace game
