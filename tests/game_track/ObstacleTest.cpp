// The obstacle kinds as the game's content makes them: where they go on a segment, how they
// move, and what a hit does to them.
#include "TrackFixture.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/animation/SimpleAnimation.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioOutput.h"
#include "engine/physics/BoxCollider.h"
#include "game/Obstacles/AllLaneObstacle.h"
#include "game/Obstacles/Missile.h"
#include "game/Obstacles/PatrollingObstacle.h"
#include "game/Obstacles/SimpleBarricade.h"
#include "game/World/Layers.h"
#include "game/content/SoundSynth.h"

using namespace game;

namespace {

constexpr float k_LaneOffset = 1.5f;  // not 1, so that a forgotten lane offset shows

struct ObstacleTest : RunFixture {
    ObstacleTest() : RunFixture(2, false) {}

    void SetUp() override {
        RunFixture::SetUp();
        // LaneOf divides by the same constant. An obstacle placed one unit to the side, with the
        // offset forgotten, would read as lane 0.67 instead of 1.
        track().laneOffset = k_LaneOffset;
    }

    engine::Template& Template(const char* name) {
        engine::Template* found = world.System<engine::TemplateRegistry>().Find(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // A straight segment of 30 along +z, placed and handed to the track manager like a laid one.
    TrackSegment& Segment(const glm::quat& rotation = glm::quat(1, 0, 0, 0), bool mirrored = false) {
        TrackSegment& segment = PlacedSegment(SegmentTemplate("Straight", {{0, 0, 0}, {0, 0, 15}, {0, 0, 30}}));
        segment.transform().SetRotation(rotation);
        // The segment is not in the track's own list; this link is its only tie to the track
        // manager.
        segment.manager = &track();
        if (mirrored) {
            // For what hangs under objectRoot the two flips cancel, -1 times -1 being 1, while the
            // rest of the segment stays mirrored.
            segment.transform().SetLocalScale({-1, 1, 1});
            segment.objectRoot->transform().SetLocalScale({-1, 1, 1});
        }
        return segment;
    }

    // The obstacle copies under the segment's objectRoot, in the order they were placed.
    static std::vector<Obstacle*> Placed(const TrackSegment& segment) {
        // Children without an Obstacle component are passed over. The tests pair this list with
        // their expected lanes by index, so the order matters.
        std::vector<Obstacle*> placed;
        for (const auto& child : segment.objectRoot->children())
            if (auto* obstacle = child->GetComponent<Obstacle>()) placed.push_back(obstacle);
        return placed;
    }

    // The lane (-1, 0, 1) an object stands in at fraction t of a segment's path.
    static float LaneOf(const TrackSegment& segment, float t, const engine::GameObject& object) {
        glm::vec3 pos;
        glm::quat rot;
        segment.GetPointAt(t, pos, rot);
        // The offset from the path point is projected on the path's right axis and divided by the
        // lane width: 1.5 to the right gives 1. The result is not rounded, so an object halfway
        // between two lanes reads 0.5, and a distance along the path does not change it.
        return glm::dot(object.transform().position() - pos, rot * glm::vec3(1, 0, 0)) / k_LaneOffset;
    }

    // A patroller of a fixed cycle time, with no model.
    engine::Template& PatrolTemplate(float cycle) {
        auto& registry = world.System<engine::TemplateRegistry>();
        // The cycle is captured by value, so that the builder does not depend on this call's
        // argument living on.
        return registry.Register("TestPatrol", [cycle, &registry](engine::GameObject& root) {
            auto& patrol = root.AddComponent<PatrollingObstacle>();
            // With both limits equal the drawn time has one possible result, which lets a test
            // count the frames of a cycle exactly.
            patrol.minTime = cycle;
            patrol.maxTime = cycle;
            patrol.sourceTemplate = registry.Find("TestPatrol");
        });
    }
};

}  // namespace

TEST_F(ObstacleTest, BarricadesDrawTheirCountThenTheirFirstLaneAndAPairWrapsFromRightToLeft) {
    auto* barricade = Template("Barricade").PrototypeComponent<SimpleBarricade>();
    ASSERT_NE(barricade, nullptr);
    struct Case {
        int count, firstLane;
        std::vector<int> lanes;
    };
    // All six outcomes of the two draws. A pair that starts in lane 1 would put its second
    // barricade in lane 2, off the road, so that one goes to -1.
    const Case cases[] = {
        {2, -1, {-1, 0}}, {2, 0, {0, 1}}, {2, 1, {1, -1}}, {1, -1, {-1}}, {1, 0, {0}}, {1, 1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + " from lane " + std::to_string(c.firstLane));
        // A seed whose first two draws, count then lane, give the case.
        uint32_t seed = 1;
        // Seeds are tried upwards from 1. Whole-number ranges leave out their upper bound, so the
        // count is 1 or 2 and the lane -1, 0 or 1. Each try sets the generator anew, so it does
        // not matter that a wrong count skips the lane draw.
        for (;; ++seed) {
            engine::Random::InitState(seed);
            const int count = engine::Random::Range(1, 3);
            if (count == c.count && engine::Random::Range(-1, 2) == c.firstLane) break;
        }
        TrackSegment& segment = Segment();
        // The search has used up the two draws, so the seed is set again. This comes after the
        // segment is built, so that nothing drawn while building it could shift the sequence.
        engine::Random::InitState(seed);
        barricade->Spawn(segment, 0.5f);
        const std::vector<Obstacle*> placed = Placed(segment);
        ASSERT_EQ(placed.size(), c.lanes.size());
        // The first barricade has to stand in the drawn lane and the second in the one after it,
        // so lanes are compared in order, not as a set.
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_NEAR(LaneOf(segment, 0.5f, placed[i]->gameObject()), static_cast<float>(c.lanes[i]), 1e-4f);
            EXPECT_EQ(placed[i]->gameObject().layer(), Layers::k_Obstacle);
            EXPECT_EQ(placed[i]->gameObject().parent(), segment.objectRoot.Get());
        }
        world.Destroy(segment.gameObject());
    }
}

TEST_F(ObstacleTest, ASegmentDrawsATemplatePerPositionAndEachObstacleItsOwnDrawsRightAfter) {
    struct Case {
        const char* name;
        std::vector<std::string> possible;  // "" is an entry without a template
        std::vector<float> positions;
    };
    const Case cases[] = {
        {"barricades and beams", {"Barricade", "LowBeam"}, {0.2f, 0.5f, 0.8f}},
        {"missiles and patrollers", {"Missile", "Rat", "Barricade"}, {0.25f, 0.75f}},
        {"an empty entry", {"", "LowBeam"}, {0.3f, 0.6f, 0.9f}},
        {"no possible obstacles", {}, {0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<engine::Template*> possible;
        // An empty name becomes a null pointer, the form in which a segment holds an entry without
        // a template.
        for (const std::string& name : c.possible) possible.push_back(name.empty() ? nullptr : &Template(name.c_str()));
        const std::vector<float> positions = c.positions;
        auto& made = world.System<engine::TemplateRegistry>().Register(
            "Carrier", [possible, positions](engine::GameObject& root) {
                auto& segment = root.AddComponent<TrackSegment>();
                engine::GameObject& path = root.CreateChild("Path");
                path.CreateChild("A").transform().SetLocalPosition({0, 0, 0});
                path.CreateChild("B").transform().SetLocalPosition({0, 0, 40});
                segment.pathParent = &path;
                segment.possibleObstacles = possible;
                segment.obstaclePositions = positions;
            });
        ThemeData theme;
        theme.themeName = "Test";
        theme.zones.push_back({1000, {&made}});
        // The track gets a pointer to a theme that lives only for this pass of the loop, so it has
        // to be cleared before the pass ends.
        track().m_CurrentThemeData = &theme;

        // What the track's draws should lay: the template, the mirror, then per position the
        // obstacle template and at once that obstacle's own draws.
        engine::Random::InitState(77);
        // With one template in the zone this draw can only give 0, and its result is not used. It
        // is made all the same, because each draw moves the generator on and leaving one out would
        // shift all that follow.
        engine::Random::Range(0, 1);
        engine::Random::value();
        struct Laid {
            std::string name;
            float t;
            int lane;
            bool operator==(const Laid&) const = default;
        };
        std::vector<Laid> expected;
        // Without possible obstacles no index is drawn, as the range would be empty, and nothing
        // is expected on the segment.
        for (size_t k = 0; k < positions.size() && !possible.empty(); ++k) {
            const int index = engine::Random::Range(0, static_cast<int>(possible.size()));
            // An empty entry has cost its index draw by now; it lays nothing and takes no further
            // draws before the next position.
            if (!possible[index]) continue;
            const std::string& name = possible[index]->name();
            const float t = positions[k];
            if (name == "Barricade") {
                const int count = engine::Random::Range(1, 3);
                const int first = engine::Random::Range(-1, 2);
                // The same wrap as in the barricade test: a first lane of 1 gives 1, then 2, which
                // is past the right lane and becomes -1.
                for (int i = 0; i < count; ++i) expected.push_back({name, t, first + i > 1 ? -1 : first + i});
            } else if (name == "Missile") {
                expected.push_back({name, t, engine::Random::Range(-1, 2)});
            } else if (name == "Rat") {
                // The result is dropped, but the draw has to happen here, with the float form of
                // Range, or the next position's index would come from the wrong place in the
                // sequence.
                engine::Random::Range(2.5f, 4.0f);  // its cycle time; it starts in the right lane
                expected.push_back({name, t, 1});
            } else {
                // A beam makes no draws of its own and stands in the middle lane.
                expected.push_back({name, t, 0});
            }
        }

        // Back to the same seed, so that the track's real draws start where the rehearsal above
        // started.
        engine::Random::InitState(77);
        ASSERT_TRUE(track().SpawnNewSegment());
        TrackSegment& segment = *track().segments().back();
        const std::vector<Obstacle*> placed = Placed(segment);
        // Has to stop the case on a mismatch, since the loop below reads expected by the index of
        // what was placed.
        ASSERT_EQ(placed.size(), expected.size());
        std::vector<Laid> laid;
        for (size_t i = 0; i < placed.size(); ++i) {
            const float t = expected[i].t;
            // The position is taken from the expected entry to tell LaneOf where to measure. The
            // lane is rounded to a whole number, so that tiny float errors do not spoil the exact
            // comparison.
            laid.push_back({placed[i]->gameObject().name(), t,
                            static_cast<int>(std::lround(LaneOf(segment, t, placed[i]->gameObject())))});
        }
        EXPECT_EQ(laid, expected);

        // The track lets go of its segments before its theme is cleared, and a frame runs before
        // the next case lays its own.
        track().End();
        track().m_CurrentThemeData = nullptr;
        Frames(1);
    }
}

TEST_F(ObstacleTest, TheFirstTwoSegmentsOfARunAreEmptyAndTheRestCarryTheirObstacles) {
    BeginRun();
    Frames(1);
    const auto& segments = track().segments();
    ASSERT_EQ(segments.size(), static_cast<size_t>(TrackManager::k_DesiredSegmentCount));
    size_t withObstacles = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        const size_t count = Placed(*segments[i]).size();
        if (i < 2) {
            EXPECT_EQ(count, 0u) << "segment " << i;
        }
        withObstacles += count > 0 ? 1 : 0;
    }
    // With the first two empty, this total can only be reached if each later segment holds at
    // least one obstacle.
    EXPECT_EQ(withObstacles, segments.size() - 2) << "every Day template carries obstacles";
}

TEST_F(ObstacleTest, APatrolSweepsFromTheRightLaneToTheLeftAndBackOncePerCycle) {
    constexpr float k_Cycle = 2.0f;
    struct Case {
        const char* name;
        glm::quat rotation;
        bool mirrored;
    };
    // The turned and mirrored cases show that the sweep follows the segment's own right axis: one
    // along the world's x would pass only the first case.
    const Case cases[] = {
        {"straight ahead", glm::quat(1, 0, 0, 0), false},
        {"turned a quarter", glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)), false},
        {"turned and mirrored", glm::angleAxis(glm::radians(-40.0f), glm::vec3(0, 1, 0)), true},
    };
    auto* patrol = PatrolTemplate(k_Cycle).PrototypeComponent<PatrollingObstacle>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackSegment& segment = Segment(c.rotation, c.mirrored);
        patrol->Spawn(segment, 0.5f);
        ASSERT_EQ(Placed(segment).size(), 1u);
        auto& copy = static_cast<PatrollingObstacle&>(*Placed(segment)[0]);
        EXPECT_TRUE(copy.isMoving());
        // A cycle crosses two lane widths and comes back: 1.5 * 2 * 2 = 6 units in 2 seconds, so 3
        // units a second.
        EXPECT_FLOAT_EQ(copy.maxSpeed(), k_LaneOffset * 2.0f * 2.0f / k_Cycle) << "min equal to max: exactly that cycle";

        // 60 frames a second: a quarter of the cycle is 30 frames.
        std::vector<float> lanes{LaneOf(segment, 0.5f, copy.gameObject())};
        for (int quarter = 0; quarter < 5; ++quarter) {
            Frames(30);
            lanes.push_back(LaneOf(segment, 0.5f, copy.gameObject()));
        }
        // Five quarters, not four: the last sample shows that the patroller turns round at the
        // right lane again and begins a second cycle.
        const std::vector<float> expected{1, 0, -1, 0, 1, 0};
        for (size_t i = 0; i < lanes.size(); ++i) EXPECT_NEAR(lanes[i], expected[i], 0.02f) << "quarter " << i;
        // It never leaves the road's height or its line across the path.
        glm::vec3 pos;
        glm::quat rot;
        segment.GetPointAt(0.5f, pos, rot);
        EXPECT_NEAR(glm::dot(copy.transform().position() - pos, rot * glm::vec3(0, 0, 1)), 0.0f, 1e-4f);
        EXPECT_NEAR(copy.transform().position().y, pos.y, 1e-4f);

        // Hit, it stops where it is, also while the track goes on.
        copy.Impacted();
        // Held as a copy, so that it keeps the place of the impact for the exact comparison 20
        // frames later.
        const glm::vec3 stopped = copy.transform().position();
        Frames(20);
        EXPECT_FALSE(copy.isMoving());
        EXPECT_EQ(copy.transform().position(), stopped);
        world.Destroy(segment.gameObject());
    }
}

TEST_F(ObstacleTest, ThePatrollersWalkLoopsOncePerCycleAndFallsWhenHit) {
    TrackSegment& segment = Segment();
    Template("Rat").PrototypeComponent<PatrollingObstacle>()->Spawn(segment, 0.5f);
    auto& rat = static_cast<PatrollingObstacle&>(*Placed(segment).at(0));
    ASSERT_NE(rat.animator.Get(), nullptr);
    engine::Animator& walk = *rat.animator;
    // The cycle time is worked back from the speed, there and back being four lane widths, or 6
    // units. A speed of 2 would mean a cycle of 3 seconds. The drawn time differs from run to run,
    // so only its limits are checked.
    const float cycle = k_LaneOffset * 4.0f / rat.maxSpeed();
    EXPECT_GE(cycle, rat.minTime);
    EXPECT_LE(cycle, rat.maxTime);
    // The clip's playing speed is its length divided by the cycle: a clip of 1 second on a cycle
    // of 4 has to play at 0.25 to last the whole patrol.
    EXPECT_NEAR(walk.GetFloat("SpeedRatio") * cycle, walk.currentStateLength(), 1e-4f);

    // Its patrol sound loops on its own source; the hit swaps it for the impact, once.
    auto* audio = rat.GetComponent<engine::AudioSource>();
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->loop);
    // The patrol has a list of sounds to choose from, so the test accepts whichever of them is
    // playing.
    EXPECT_NE(std::find(rat.patrollingSound.begin(), rat.patrollingSound.end(), audio->clip()), rat.patrollingSound.end());
    rat.Impacted();
    EXPECT_FALSE(audio->loop);
    EXPECT_EQ(audio->clip(), rat.impactedSound);
    EXPECT_TRUE(audio->isPlaying());
    // The sound changes at once, but the state is read after a frame, in which the animator can
    // act on the hit.
    Frames(1);
    EXPECT_EQ(walk.currentStateName(), "Dead");
}

TEST_F(ObstacleTest, AMissileWaitsForTheRunnerOnTheSegmentBeforeItsOwnAndStandsWithTheWorld) {
    BeginRun();
    while (!track().isMoving()) Frames(1);
    auto* prototype = Template("Missile").PrototypeComponent<Missile>();

    // One on the fourth segment, and one on a segment the track does not hold.
    TrackSegment& fourth = *track().segments()[3];
    // This segment was laid with obstacles of its own. The new missile comes after them, so the
    // old count is its index.
    const size_t before = Placed(fourth).size();
    prototype->Spawn(fourth, 0.5f);
    auto& missile = static_cast<Missile&>(*Placed(fourth).at(before));
    // It has the track as its manager but is not in the track's list of segments, so it can never
    // become the second one there.
    TrackSegment& elsewhere = Segment();
    prototype->Spawn(elsewhere, 0.5f);
    auto& stray = static_cast<Missile&>(*Placed(elsewhere).at(0));
    EXPECT_TRUE(missile.isReady());

    glm::vec3 pathPos;
    glm::quat pathRot;
    fourth.GetPointAt(0.5f, pathPos, pathRot);
    // The two directions are compared by their dot product: -1 is exactly opposite, so the missile
    // points back down the path.
    EXPECT_LT(glm::dot(missile.transform().forward(), pathRot * glm::vec3(0, 0, 1)), -0.99f) << "it faces the runner";
    const float lane = LaneOf(fourth, 0.5f, missile.gameObject());
    // The lane is drawn at random, so the test asks only for a whole lane number from -1 to 1.
    EXPECT_NEAR(lane, std::round(lane), 1e-4f);
    EXPECT_LE(std::fabs(lane), 1.0f + 1e-4f);

    const glm::vec3 waiting = missile.transform().position();
    // The fourth segment moves up the list as the track drops those behind the runner. Index 1 is
    // the place right after the front segment, and reaching it is what sets the missile off.
    while (track().segments()[1].Get() != &fourth) {
        EXPECT_FALSE(missile.isFlying());
        Frames(1);
        // Ends the test if the segment never gets there, instead of looping forever.
        ASSERT_LT(track().worldDistance(), 500.0f);
    }
    EXPECT_NEAR(glm::length(missile.transform().position() - waiting), 0.0f, 1e-3f) << "no flight before its time";
    // The loop stops on the frame the segment became second; the missile gets one more frame to
    // notice and launch.
    Frames(1);
    ASSERT_TRUE(missile.isFlying());
    // On the launch frame the animator may not have acted on the trigger yet, so either the new
    // state or the waiting trigger will do.
    EXPECT_TRUE(missile.animator->IsInState("Flying") || missile.animator->IsTriggerSet("Run"));

    glm::vec3 at = missile.transform().position();
    Frames(30);
    // 30 frames are half a second, hence half of the speed.
    EXPECT_NEAR(glm::length(missile.transform().position() - at), Missile::k_Speed * 0.5f, 0.01f);

    // The runner stands after a hit: so does the missile, and it flies on with the world.
    track().StopMove();
    at = missile.transform().position();
    Frames(30);
    // Exact equality: while the world stands the missile may not creep at all, even by a rounding
    // error.
    EXPECT_EQ(missile.transform().position(), at);
    track().StartMove(false);
    Frames(1);
    EXPECT_GT(glm::length(missile.transform().position() - at), 0.0f);

    EXPECT_FALSE(stray.isFlying()) << "a missile whose segment never comes second never launches";
}

TEST_F(ObstacleTest, AnImpactPlaysTheClipAndTheSoundOnlyWhereThereAreSome) {
    // Two different clips, so that the checks can tell the crash from the hum that was playing
    // before.
    auto clip = content::SynthesizeSound({"Crash", 200, 80, 0.3f, 0.5f, 0.6f});
    auto loop = content::SynthesizeSound({"Hum", 300, 300, 0.5f, 0.0f, 0.3f});
    struct Case {
        const char* name;
        bool audioSource;
        bool sound;
        bool clipOnChild;
    };
    const Case cases[] = {
        {"source and sound", true, true, true},
        {"a source without a sound", true, false, false},
        {"a sound without a source", false, true, true},
        {"neither", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.BeginAssembly();
        engine::GameObject& object = world.CreateObject("Prop");
        auto& obstacle = object.AddComponent<AllLaneObstacle>();
        if (c.sound) obstacle.impactedSound = clip;
        // Without a source the pointer stays null, and the impact then has to get by with no
        // source to play on.
        engine::AudioSource* source = c.audioSource ? &object.AddComponent<engine::AudioSource>() : nullptr;
        engine::SimpleAnimation* fall = nullptr;
        if (c.clipOnChild) {
            // The animation sits on a child, as a model would, so the impact has to search below
            // the obstacle's own object to find it.
            fall = &object.CreateChild("Model").AddComponent<engine::SimpleAnimation>();
            fall->clips.push_back({"Fall", 0.3f, false});
        }
        world.EndAssembly();
        if (source) {
            // The looping hum is started first, so that a swap of clip and loop flag by the impact
            // can be seen.
            source->SetClip(loop);
            source->loop = true;
            source->Play();
        }

        obstacle.Impacted();
        if (fall) {
            EXPECT_TRUE(fall->IsPlaying("Fall"));
        }
        if (source) {
            // With a sound of its own the impact takes over the source and ends the loop. Without
            // one the hum stays and goes on looping, so the source plays in both cases.
            EXPECT_EQ(source->clip(), c.sound ? clip : loop);
            EXPECT_EQ(source->loop, !c.sound);
            EXPECT_TRUE(source->isPlaying());
        }
        Frames(1);
        world.Destroy(object);
        Frames(1);
    }
}
