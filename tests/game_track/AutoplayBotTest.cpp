#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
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
const Placement k_MiddleRightBarricades{
    "barricades in the middle and right lanes", {{0, {0.9f, 0.9f, 0.15f}}, {1, {0.9f, 0.9f, 0.15f}}}, 0, 0, "lane"};
const Placement k_LeftMiddleBarricades{
    "barricades in the left and middle lanes", {{-1, {0.9f, 0.9f, 0.15f}}, {0, {0.9f, 0.9f, 0.15f}}}, 0, 0, "lane"};
const Placement k_RightLeftBarricades{
    "barricades in the right and left lanes", {{1, {0.9f, 0.9f, 0.15f}}, {-1, {0.9f, 0.9f, 0.15f}}}, 0, 0, "stay"};
const Placement k_LowBeam{"a low beam across all lanes", {{0, {3.4f, 0.35f, 0.35f}, 0.125f}}, 0, 0, "jump"};
const Placement k_HighBar{"a high bar across all lanes on two posts",
                          {{0, {3.4f, 0.25f, 0.25f}, 1.175f}, {-1.7f, {0.15f, 1.4f, 0.15f}}, {1.7f, {0.15f, 1.4f, 0.15f}}},
                          0,
                          0,
                          "slide"};
const Placement k_Patroller{"a tall patroller sweeping the lanes", {{1, {0.6f, 1.3f, 0.6f}}}, 1.3f, 0, "lane"};
const Placement k_Missile{"a missile flying down the middle lane", {{0, {0.3f, 0.3f, 1.5f}, 0.65f}}, 0, 5.0f, "lane"};

const std::vector<Placement>& Placements() {
    static const std::vector<Placement> placements = {k_MiddleRightBarricades, k_LeftMiddleBarricades,
                                                      k_RightLeftBarricades,   k_LowBeam,
                                                      k_HighBar,               k_Patroller,
                                                      k_Missile};
    return placements;
}

// How fast the run goes when the boxes come: at the lowest speed, after fifteen seconds of
// speeding up (a speed ratio near 0.6, jumps and slides longer), or at top speed.
enum class Pace { Slow, Fast, Top };

int WarmUpFrames(Pace pace) {
    switch (pace) {
        case Pace::Slow: return 0;
        case Pace::Fast: return 60 * 15;
        case Pace::Top: return 60 * 26;
    }
    return 0;
}

const char* PaceName(Pace pace) { return pace == Pace::Slow ? "slow" : pace == Pace::Fast ? "fast" : "top"; }
void PrintTo(Pace pace, std::ostream* out) { *out << PaceName(pace); }

struct AutoplayBotFixture : RunFixture {
    AutoplayBotFixture() : RunFixture(5, false) {}

    // Where the road sets off, in degrees from the world's forward axis: turned, every box on
    // it stands turned in the world as it does on a bend of the track far into a run.
    virtual float RoadHeading() const { return 0.0f; }

    // Only the boxes a test places stand in the way.
    void SetUp() override {
        RunFixture::SetUp();
        if (HasFatalFailure()) return;
        track().transform().SetRotation(glm::angleAxis(glm::radians(RoadHeading()), glm::vec3(0, 1, 0)));
        BeginRun();
        while (!track().isMoving()) Frames(1);
        ClearTheRoad();
    }

    void WarmUp(Pace pace) {
        Frames(WarmUpFrames(pace));
        if (pace == Pace::Top) {
            ASSERT_EQ(track().speed(), track().maxSpeed);
        }
    }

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
                const float arrival = v >= track().maxSpeed ? ahead / v : (std::sqrt(v * v + 2.0f * a * ahead) - v) / a;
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

    // Coins every `spacing` units down lane `lane` (-1 left, 0 middle, 1 right) from `from` to
    // `to` ahead.
    void PlaceCoins(float lane, float from, float to, float spacing = 2.0f) {
        glm::vec3 road;
        glm::quat rotation;
        engine::GameObject& parent = track().segments().back()->gameObject();
        for (float ahead = from; ahead < to; ahead += spacing) {
            ASSERT_TRUE(game::AutoplayBot::PointAhead(track(), ahead, road, rotation));
            engine::GameObject& coin = world.CreateObject("coin");
            coin.SetLayer(game::Layers::k_Pickups);
            auto& box = coin.AddComponent<engine::BoxCollider>();
            box.SetSize(glm::vec3(0.4f));
            box.SetIsTrigger(true);
            coin.transform().SetPosition(road + rotation * glm::vec3(lane * track().laneOffset, 0.5f, 0.0f));
            coin.SetParent(&parent, true);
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

// One obstacle (or pair) in the way, at each pace, on a road along the world's forward axis or
// turned 35 degrees off it.
using KindCase = std::tuple<size_t, Pace, float>;

struct AutoplayBotPasses : AutoplayBotFixture, ::testing::WithParamInterface<KindCase> {
    const Placement& placement() const { return Placements()[std::get<0>(GetParam())]; }
    Pace pace() const { return std::get<1>(GetParam()); }
    float RoadHeading() const override { return std::get<2>(GetParam()); }
};

TEST_P(AutoplayBotPasses, WithTheMoveItsBoxCallsFor) {
    WarmUp(pace());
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
    WarmUp(pace());
    Place(placement(), 24.0f);
    if (HasFatalFailure()) return;
    EXPECT_GT(RunOver(30.0f, false).framesTouching, 0);
}

std::string Identifier(std::string name) {
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

std::string CaseName(const ::testing::TestParamInfo<KindCase>& info) {
    const float heading = std::get<2>(info.param);
    return Identifier(Placements()[std::get<0>(info.param)].name) + "_" + PaceName(std::get<1>(info.param)) +
           (heading != 0.0f ? "_turned" : "");
}

std::vector<size_t> BlockingPlacements() {
    std::vector<size_t> blocking;
    for (size_t i = 0; i < Placements().size(); ++i)
        if (std::string(Placements()[i].expectedMove) != "stay") blocking.push_back(i);
    return blocking;
}

INSTANTIATE_TEST_SUITE_P(EachKind, AutoplayBotPasses,
                         ::testing::Combine(::testing::Range<size_t>(0, Placements().size()),
                                            ::testing::Values(Pace::Slow, Pace::Fast, Pace::Top),
                                            ::testing::Values(0.0f, 35.0f)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(EachKind, AutoplayBotIsNeeded,
                         ::testing::Combine(::testing::ValuesIn(BlockingPlacements()),
                                            ::testing::Values(Pace::Slow, Pace::Fast, Pace::Top),
                                            ::testing::Values(0.0f, 35.0f)),
                         CaseName);

// Boxes one after another, tighter than the track lays them, where one move has to end in time
// for the next or a lane change has to leave room for a jump.
struct Course {
    const char* name;
    std::vector<std::pair<const Placement*, float>> boxes;  // each kind, and how far ahead
    std::vector<float> coinLanes = {};                      // coins down these lanes ...
    float coinsFrom = 0.0f, coinsTo = 0.0f;                 // ... from and to so far ahead ...
    float coinSpacing = 2.0f;                               // ... this far apart
};

const std::vector<Course>& Courses() {
    static const std::vector<Course> courses = {
        {"a beam then a bar six metres on", {{&k_LowBeam, 24.0f}, {&k_HighBar, 30.0f}}},
        {"a bar then a beam six metres on", {{&k_HighBar, 24.0f}, {&k_LowBeam, 30.0f}}},
        {"a beam then a bar four metres on", {{&k_LowBeam, 24.0f}, {&k_HighBar, 28.0f}}},
        {"a bar then a beam four metres on", {{&k_HighBar, 24.0f}, {&k_LowBeam, 28.0f}}},
        {"a beam, a bar and a beam six metres apart",
         {{&k_LowBeam, 24.0f}, {&k_HighBar, 30.0f}, {&k_LowBeam, 36.0f}}},
        {"barricades in the middle and right lanes, a beam four metres on",
         {{&k_MiddleRightBarricades, 24.0f}, {&k_LowBeam, 28.0f}}},
        {"barricades in the left and middle lanes, a bar four metres on",
         {{&k_LeftMiddleBarricades, 24.0f}, {&k_HighBar, 28.0f}}},
        {"a beam across coins down the left lane", {{&k_LowBeam, 24.0f}}, {-1.0f}, 14.0f, 40.0f},
        {"a bar across coins down the right lane", {{&k_HighBar, 24.0f}}, {1.0f}, 14.0f, 40.0f},
        // More coins about an obstacle than one look down the road takes in at a time.
        {"a beam in a field of coins", {{&k_LowBeam, 24.0f}}, {-1.0f, 0.0f, 1.0f}, 12.0f, 36.0f, 0.2f},
        {"barricades in a field of coins", {{&k_MiddleRightBarricades, 24.0f}}, {-1.0f, 0.0f, 1.0f}, 12.0f, 36.0f, 0.2f},
    };
    return courses;
}

using CourseCase = std::tuple<size_t, Pace>;

struct AutoplayBotRunsTheCourse : AutoplayBotFixture, ::testing::WithParamInterface<CourseCase> {
    const Course& course() const { return Courses()[std::get<0>(GetParam())]; }
};

TEST_P(AutoplayBotRunsTheCourse, WithoutTouchingABox) {
    WarmUp(std::get<1>(GetParam()));
    float last = 0.0f;
    for (float lane : course().coinLanes) {
        PlaceCoins(lane, course().coinsFrom, course().coinsTo, course().coinSpacing);
        if (HasFatalFailure()) return;
    }
    for (const auto& [placement, ahead] : course().boxes) {
        Place(*placement, ahead);
        if (HasFatalFailure()) return;
        last = std::max(last, ahead);
    }
    const Outcome outcome = RunOver(last + 6.0f, true);
    EXPECT_EQ(outcome.framesTouching, 0);
    EXPECT_EQ(runner().currentLife(), runner().maxLife);
}

INSTANTIATE_TEST_SUITE_P(Courses, AutoplayBotRunsTheCourse,
                         ::testing::Combine(::testing::Range<size_t>(0, Courses().size()),
                                            ::testing::Values(Pace::Slow, Pace::Top)),
                         [](const ::testing::TestParamInfo<CourseCase>& info) {
                             return Identifier(Courses()[std::get<0>(info.param)].name) + "_" +
                                    PaceName(std::get<1>(info.param));
                         });

TEST_F(AutoplayBotFixture, PrefersTheFreeLaneWithPickupsAndStaysWhenNothingIsInTheWay) {
    // Coins down the left lane, nothing else: it moves over to take them and then stays.
    PlaceCoins(-1.0f, 14.0f, 30.0f);
    if (HasFatalFailure()) return;
    const Outcome outcome = RunOver(32.0f, true);
    EXPECT_EQ(runner().currentLane(), 0);
    EXPECT_EQ(outcome.moves.laneChanges, 1);
    EXPECT_EQ(outcome.moves.jumps + outcome.moves.slides, 0);
}

}  // namespace
