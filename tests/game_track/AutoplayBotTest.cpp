#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TrackFixture.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "game/Autoplay/AutoplayBot.h"
#include "game/World/Layers.h"

namespace {

// Moves its object between two local positions and back at a steady speed while the run
// moves, the way a patrolling obstacle sweeps the lanes or a missile flies down the road.
class Sweep : public engine::Component {
public:
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    float speed = 1.0f;
    float travelled = 0.0f;  // where along its way it starts

protected:
    void OnUpdate() override {
        const game::TrackManager* track = game::TrackManager::instance();
        if (!track || !track->isMoving()) return;
        travelled += speed * engine::Time::deltaTime();
        const float length = glm::distance(from, to);
        const float d = length - std::fabs(std::fmod(travelled, 2.0f * length) - length);
        transform().SetLocalPosition(from + (to - from) * (d / length));
    }
};

// A box on the obstacle layer: `size`, its bottom `bottom` above the road.
struct Box {
    float across = 0.0f;  // in lanes from the middle one
    glm::vec3 size{1.0f};
    float bottom = 0.0f;
};

struct Placement {
    const char* name;
    std::vector<Box> boxes;
    float sweepAcross = 0.0f;  // lanes a second: it sweeps between the outer lanes
    float flyToward = 0.0f;    // units a second down the road toward the runner
    const char* expectedMove;  // "lane", "jump", "slide", or "stay" when the middle lane is free
};

// The obstacle kinds as the track lays them, and the things that move.
const std::vector<Placement>& Placements() {
    static const std::vector<Placement> placements = {
        {"barricades in the middle and right lanes", {{0, {0.9f, 0.9f, 0.15f}}, {1, {0.9f, 0.9f, 0.15f}}}, 0, 0, "lane"},
        {"barricades in the left and middle lanes", {{-1, {0.9f, 0.9f, 0.15f}}, {0, {0.9f, 0.9f, 0.15f}}}, 0, 0, "lane"},
        {"barricades in the right and left lanes", {{1, {0.9f, 0.9f, 0.15f}}, {-1, {0.9f, 0.9f, 0.15f}}}, 0, 0, "stay"},
        {"a low beam across all lanes", {{0, {3.4f, 0.35f, 0.35f}, 0.125f}}, 0, 0, "jump"},
        {"a high bar across all lanes on two posts",
         {{0, {3.4f, 0.25f, 0.25f}, 1.175f}, {-1.7f, {0.15f, 1.4f, 0.15f}}, {1.7f, {0.15f, 1.4f, 0.15f}}},
         0,
         0,
         "slide"},
        {"a tall patroller sweeping the lanes", {{1, {0.6f, 1.3f, 0.6f}}}, 1.3f, 0, "lane"},
        {"a missile flying down the middle lane", {{0, {0.3f, 0.3f, 1.5f}, 0.65f}}, 0, 5.0f, "lane"},
    };
    return placements;
}

struct AutoplayBotFixture : RunFixture {
    AutoplayBotFixture() : RunFixture(5, true) {}

    // Puts the boxes `ahead` of the runner, on the last segment so they go with the track.
    void Place(const Placement& placement, float ahead) {
        glm::vec3 road;
        glm::quat rotation;
        ASSERT_TRUE(game::AutoplayBot::PointAhead(track(), ahead, road, rotation));
        engine::GameObject& parent = track().segments().back()->gameObject();
        const float lane = track().laneOffset;
        for (const Box& box : placement.boxes) {
            engine::GameObject& object = world.CreateObject("obstacle");
            object.SetLayer(game::Layers::k_Obstacle);
            object.AddComponent<engine::BoxCollider>().SetSize(box.size);
            object.transform().SetPositionAndRotation(
                road + rotation * glm::vec3(box.across * lane, box.bottom + box.size.y * 0.5f, 0.0f), rotation);
            object.SetParent(&parent, true);
            // The segment may be mirrored: directions go into its space as differences of points.
            const glm::vec3 at = object.transform().localPosition();
            const glm::vec3 world = object.transform().position();
            auto local = [&](const glm::vec3& direction) {
                return parent.transform().InverseTransformPoint(world + rotation * direction) - at;
            };
            const glm::vec3 right = local(glm::vec3(lane, 0, 0));
            const glm::vec3 forward = local(glm::vec3(0, 0, 1));
            if (placement.sweepAcross > 0.0f) {
                auto& sweep = object.AddComponent<Sweep>();
                sweep.from = at;
                sweep.to = at - right * 2.0f;  // from the right lane to the left one
                sweep.speed = placement.sweepAcross * lane;
                // Timed to cross the middle lane just as the runner gets there.
                const float v = track().speed(), a = game::TrackManager::k_Acceleration;
                const float arrival = (std::sqrt(v * v + 2.0f * a * ahead) - v) / a;
                const float cycle = 4.0f * lane;
                sweep.travelled = std::fmod(lane - sweep.speed * arrival, cycle) + cycle;
            } else if (placement.flyToward > 0.0f) {
                auto& sweep = object.AddComponent<Sweep>();
                sweep.from = at;
                sweep.to = at - forward * 200.0f;
                sweep.speed = placement.flyToward;
            }
        }
    }

    // Whether the runner's box touches anything on the obstacle layer now.
    bool RunnerTouchesObstacle() {
        game::CharacterCollider& body = *run.characterCollider;
        const engine::Transform& placement = body.transform();
        engine::Collider* found[4];
        return engine::Physics::OverlapBox(placement.TransformPoint(body.boxCenter()),
                                           body.boxSize() * 0.5f * placement.lossyScale(), placement.rotation(),
                                           1u << game::Layers::k_Obstacle, found) > 0;
    }

    struct Outcome {
        int framesTouching = 0;
        game::AutoplayBot::Counters moves;
    };

    // Runs until the runner is `until` further on, the bot playing or nobody.
    Outcome RunOver(float until, bool withBot) {
        Outcome outcome;
        std::optional<game::AutoplayBot> bot;
        if (withBot) bot.emplace(track(), runner(), world.System<engine::InputSystem>());
        const float end = track().worldDistance() + until;
        for (int frame = 0; frame < 60 * 30 && track().worldDistance() < end; ++frame) {
            if (bot) bot->BeforeFrame();
            Frames(1);
            if (RunnerTouchesObstacle()) ++outcome.framesTouching;
        }
        if (bot) outcome.moves = bot->counters();
        return outcome;
    }
};

// One obstacle (or pair) in the way, at the lowest speed or, after fifteen seconds of speeding
// up, near a speed ratio of 0.6 where jumps and slides are longer.
struct AutoplayBotPasses : AutoplayBotFixture, ::testing::WithParamInterface<std::tuple<size_t, bool>> {
    const Placement& placement() const { return Placements()[std::get<0>(GetParam())]; }
    bool fast() const { return std::get<1>(GetParam()); }
};

TEST_P(AutoplayBotPasses, WithTheMoveItsBoxCallsFor) {
    if (fast()) Frames(60 * 15);
    ASSERT_EQ(runner().currentLane(), 1);
    Place(placement(), 24.0f);
    if (HasFatalFailure()) return;
    const Outcome outcome = RunOver(30.0f, true);
    EXPECT_EQ(outcome.framesTouching, 0);
    EXPECT_EQ(runner().currentLife(), runner().maxLife);

    const std::string expected = placement().expectedMove;
    EXPECT_EQ(outcome.moves.jumps > 0, expected == "jump");
    EXPECT_EQ(outcome.moves.slides > 0, expected == "slide");
    EXPECT_EQ(outcome.moves.laneChanges > 0, expected == "lane");
}

// The same boxes are really in the way: left alone in the middle lane, the runner meets each
// one that blocks it.
using AutoplayBotIsNeeded = AutoplayBotPasses;

TEST_P(AutoplayBotIsNeeded, ForTheRunnerLeftAloneMeetsTheBoxes) {
    if (fast()) Frames(60 * 15);
    Place(placement(), 24.0f);
    if (HasFatalFailure()) return;
    EXPECT_GT(RunOver(30.0f, false).framesTouching, 0);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<size_t, bool>>& info) {
    std::string name = Placements()[std::get<0>(info.param)].name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + (std::get<1>(info.param) ? "_fast" : "_slow");
}

std::vector<size_t> BlockingPlacements() {
    std::vector<size_t> blocking;
    for (size_t i = 0; i < Placements().size(); ++i)
        if (std::string(Placements()[i].expectedMove) != "stay") blocking.push_back(i);
    return blocking;
}

INSTANTIATE_TEST_SUITE_P(EachKind, AutoplayBotPasses,
                         ::testing::Combine(::testing::Range<size_t>(0, Placements().size()), ::testing::Bool()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(EachKind, AutoplayBotIsNeeded,
                         ::testing::Combine(::testing::ValuesIn(BlockingPlacements()), ::testing::Bool()), CaseName);

TEST_F(AutoplayBotFixture, PrefersTheFreeLaneWithPickupsAndStaysWhenNothingIsInTheWay) {
    // Coins down the left lane, nothing else: it moves over to take them and then stays.
    glm::vec3 road;
    glm::quat rotation;
    engine::GameObject& parent = track().segments().back()->gameObject();
    for (float ahead = 14.0f; ahead < 30.0f; ahead += 2.0f) {
        ASSERT_TRUE(game::AutoplayBot::PointAhead(track(), ahead, road, rotation));
        engine::GameObject& coin = world.CreateObject("coin");
        coin.SetLayer(game::Layers::k_Pickups);
        auto& box = coin.AddComponent<engine::BoxCollider>();
        box.SetSize(glm::vec3(0.4f));
        box.SetIsTrigger(true);
        coin.transform().SetPosition(road + rotation * glm::vec3(-track().laneOffset, 0.5f, 0.0f));
        coin.SetParent(&parent, true);
    }
    const Outcome outcome = RunOver(32.0f, true);
    EXPECT_EQ(runner().currentLane(), 0);
    EXPECT_EQ(outcome.moves.laneChanges, 1);
    EXPECT_EQ(outcome.moves.jumps + outcome.moves.slides, 0);
}

}  // namespace
