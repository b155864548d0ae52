/*
 * Drives the mission kinds without a running game: a test creates a mission, sets the figures of a
 * FakeTrackManager by hand, calls RunStart and Update, and reads the progress back. A frame is
 * played by changing the fake first and then calling Update, which is where the mission sees the
 * new figures. Where targets and rewards are drawn at random, engine::Random is seeded first, so
 * every execution gets the same values.
 */
#include <gtest/gtest.h>

#include <set>

#include "FakeTrackManager.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "game/Missions/BarrierJumpMission.h"
#include "game/Missions/MissionBase.h"
#include "game/PlayerData/PlayerData.h"

using namespace game;

namespace {

// Sets the target and reward directly instead of calling Created, so no random draw is involved
// and progress stays at its initial 0. The type must be a real kind: the factory returns null for
// others, and the result is dereferenced unchecked.
std::shared_ptr<MissionBase> Make(MissionType type, float max, int reward = 1) {
    auto mission = MissionBase::GetNewMissionFromType(type);
    mission->max = max;
    mission->reward = reward;
    return mission;
}

// Stands in for an obstacle on the track.
class Obstacle : public engine::Component {};

}  // namespace

// Ties the numbers 0 to 4 to the kinds, so reordering the enum without the factory, or the
// reverse, fails here. A mission fresh from the factory is blank; its target and reward come
// later, from Created.
TEST(Missions, EachKindNumberMakesItsMissionAndOthersMakeNone) {
    for (int number = 0; number < 5; ++number) {
        auto mission = MissionBase::GetNewMissionFromType(static_cast<MissionType>(number));
        ASSERT_NE(mission, nullptr);
        EXPECT_EQ(static_cast<int>(mission->GetMissionType()), number);
        EXPECT_EQ(mission->progress, 0.0f);
        EXPECT_EQ(mission->max, 0.0f);
        EXPECT_EQ(mission->reward, 0);
    }
    EXPECT_EQ(MissionBase::GetNewMissionFromType(MissionType::MAX), nullptr);
    EXPECT_EQ(MissionBase::GetNewMissionFromType(static_cast<MissionType>(-1)), nullptr);
}

TEST(Missions, CreatedDrawsEveryTargetOfItsTableWithItsReward) {
    struct Kind {
        MissionType type;
        // Kept in ascending order by the set, which is what lets a target's position stand for its
        // reward.
        std::set<float> targets;
        bool rewardFollowsTarget;
        bool progressBar;
    };
    const Kind kinds[] = {
        {MissionType::SINGLE_RUN, {500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 5500, 6000}, false, false},
        {MissionType::PICKUP, {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000}, false, true},
        {MissionType::OBSTACLE_JUMP, {20, 50, 75, 100}, true, true},
        {MissionType::SLIDING, {20, 30, 75, 150, 180, 210, 240, 270, 300, 330, 360, 390}, false, true},
        {MissionType::MULTIPLIER, {3, 5, 8, 10}, true, false},
    };
    engine::Random::InitState(7);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind.type));
        std::set<float> seenTargets;
        std::set<int> seenRewards;
        // With at most 12 targets in a table, 400 draws are plenty to meet each of them, and the
        // fixed seed keeps the outcome the same every time.
        for (int draw = 0; draw < 400; ++draw) {
            auto mission = MissionBase::GetNewMissionFromType(kind.type);
            // A leftover value, to show that Created clears progress and does not just leave it
            // alone.
            mission->progress = 3.0f;
            mission->Created();
            EXPECT_EQ(mission->progress, 0.0f);
            // Stops the test on an unknown target, because the find below would then return end()
            // and give a meaningless place.
            ASSERT_TRUE(kind.targets.contains(mission->max)) << mission->max;
            if (kind.rewardFollowsTarget) {
                // Places count from 0 and rewards from 1: a jump target of 75 is at place 2 of
                // {20, 50, 75, 100}, so its reward is 3.
                auto place = std::distance(kind.targets.begin(), kind.targets.find(mission->max));
                EXPECT_EQ(mission->reward, place + 1);
            }
            seenTargets.insert(mission->max);
            seenRewards.insert(mission->reward);
            EXPECT_EQ(mission->HaveProgressBar(), kind.progressBar);
        }
        EXPECT_EQ(seenTargets, kind.targets);
        EXPECT_EQ(seenRewards, (std::set<int>{1, 2, 3, 4}));
    }
}

// The fraction is cut off, not rounded: the last case, 499.9, reads as 499m.
TEST(Missions, DescriptionsWriteTheTargetAsAWholeNumber) {
    struct Case {
        MissionType type;
        float max;
        const char* text;
    };
    const Case cases[] = {
        {MissionType::SINGLE_RUN, 1500, "Run 1500m in a single run"},
        {MissionType::PICKUP, 3000, "Pickup 3000 Diamonds"},
        {MissionType::PICKUP, 12000, "Pickup 12000 Diamonds"},
        {MissionType::OBSTACLE_JUMP, 75, "Jump over 75 barriers"},
        {MissionType::SLIDING, 390, "Slide for 390m"},
        {MissionType::MULTIPLIER, 8, "Reach a x8 multiplier"},
        {MissionType::SINGLE_RUN, 499.9f, "Run 499m in a single run"},
    };
    for (const Case& c : cases) EXPECT_EQ(Make(c.type, c.max)->GetMissionDesc(), c.text);
}

TEST(Missions, CompletionIsProgressOverTarget) {
    auto mission = Make(MissionType::SINGLE_RUN, 500);
    mission->progress = 499.9f;
    EXPECT_FALSE(mission->isComplete());
    mission->progress = 500.0f;
    EXPECT_TRUE(mission->isComplete());
    mission->progress = 900.0f;
    EXPECT_TRUE(mission->isComplete()) << "progress may pass the target";
}

TEST(Missions, ASingleRunMissionMeasuresTheLatestRun) {
    FakeTrackManager run;
    auto mission = Make(MissionType::SINGLE_RUN, 500);
    mission->RunStart(run);
    for (float distance : {100.0f, 400.0f, 501.0f}) {
        run.distance = distance;
        mission->Update(run);
    }
    EXPECT_TRUE(mission->isComplete());

    run.distance = 0;
    mission->RunStart(run);
    run.distance = 200;
    mission->Update(run);
    EXPECT_EQ(mission->progress, 200.0f) << "a shorter run sets the progress back until it is claimed";
}

// Each run has four frames of 3 coins, so two runs give 24. Sliding adds the distance since the
// previous frame while the runner slides: 10 to 12.5 and 12.5 to 15 make 5 m a run, and the 15 m
// run upright afterwards add nothing.
TEST(Missions, PickupAndSlidingProgressAddUpAcrossRuns) {
    FakeTrackManager run;
    auto pickup = Make(MissionType::PICKUP, 1000);
    auto sliding = Make(MissionType::SLIDING, 20);
    for (int runNumber = 0; runNumber < 2; ++runNumber) {
        // The run's figures fall back to zero before RunStart, which has to take a new starting
        // point: measured from the 12 coins of the run before, the first frame's 3 would count as
        // -9.
        run.distance = 0;
        run.coins = 0;
        pickup->RunStart(run);
        sliding->RunStart(run);
        // Slide from 10 m to 15 m, then run on to 30 m.
        for (float distance : {10.0f, 12.5f, 15.0f, 30.0f}) {
            run.sliding = distance > 10.0f && distance <= 15.0f;
            run.distance = distance;
            run.coins += 3;
            pickup->Update(run);
            sliding->Update(run);
        }
    }
    EXPECT_EQ(pickup->progress, 24.0f);
    EXPECT_EQ(sliding->progress, 10.0f);

    // Resuming after a second chance has no run start: the count goes on from where it was.
    run.coins += 5;
    // The run now stands at 17 coins, 12 of them already counted, so only 5 are added.
    pickup->Update(run);
    EXPECT_EQ(pickup->progress, 29.0f);
}

TEST(Missions, AMultiplierMissionKeepsTheBestOfTheCurrentRun) {
    FakeTrackManager run;
    auto mission = Make(MissionType::MULTIPLIER, 5);
    for (int multiplier : {1, 4, 2}) {
        run.currentMultiplier = multiplier;
        mission->Update(run);
    }
    EXPECT_EQ(mission->progress, 4.0f);
    // Clears the 4 reached before; otherwise the 2 that follows could not show, being lower.
    mission->RunStart(run);
    EXPECT_EQ(mission->progress, 0.0f);
    run.currentMultiplier = 2;
    mission->Update(run);
    EXPECT_EQ(mission->progress, 2.0f);
}

// The running count after each frame is 0, 1, 1, 1, 2, then 3 and 3 for the barrier laid again.
// The first frame also shows that touching a barrier without jumping does not use it up, since the
// same one still counts in the next.
TEST(Missions, ABarrierCountsOnceAndOnlyWhenJumpedOver) {
    engine::World world;
    auto& barrier = world.CreateObject("Barrier").AddComponent<Obstacle>();
    auto& nextBarrier = world.CreateObject("Barrier").AddComponent<Obstacle>();
    auto& missile = world.CreateObject("Missile").AddComponent<Obstacle>();

    FakeTrackManager run;
    run.rootPosition = {1.0f, 2.0f, 30.0f};
    auto mission = Make(MissionType::OBSTACLE_JUMP, 20);
    mission->RunStart(run);

    // Fills the fake before Update, because the box query made during Update copies its hits from
    // there.
    auto frame = [&](bool jumping, std::vector<OverlapHit> below) {
        run.jumping = jumping;
        run.collidersBelow = std::move(below);
        mission->Update(run);
    };
    frame(false, {{&barrier, true}});                  // running into it, not over it
    frame(true, {{&barrier, true}});                   // over it
    frame(true, {{&barrier, true}});                   // still over the same one
    frame(true, {{&missile, false}, {nullptr, false}}); // other kinds and plain colliders
    frame(true, {{&nextBarrier, true}});
    EXPECT_EQ(mission->progress, 2.0f);
    // The same copy laid again further on is another barrier.
    frame(true, {{&nextBarrier, true, 7}});
    frame(true, {{&nextBarrier, true, 7}});
    EXPECT_EQ(mission->progress, 3.0f);

    // The query spans the space right below the runner's root, world-aligned, 8 slots.
    EXPECT_EQ(run.queriedCapacity, static_cast<size_t>(BarrierJumpMission::k_HitColliderCount));
    // With the fake's collider of (0.5, 1, 0.5) the size is (0.2, 3, 0.2). Half of the height is
    // 1.5, so the centre lies at y 0.5 and the box reaches from y -1 up to the root at y 2.
    glm::vec3 size = run.colliderSize + glm::vec3(-0.3f, 2.0f, -0.3f);
    EXPECT_EQ(run.queriedHalfExtents, size * 0.5f);
    EXPECT_EQ(run.queriedCenter, run.rootPosition - glm::vec3(0.0f, size.y * 0.5f, 0.0f));
}


// A new mission draws its kind, then the place of its target, then (for the kinds whose
// reward is not tied to the target) its reward. Each seed below gives other values when any
// two of those draws change places.
TEST(Missions, ANewMissionDrawsKindThenTargetThenReward) {
    struct Case {
        uint32_t seed;
        MissionType kind;
        float max;
        int reward;
    };
    // Jump and multiplier rewards follow from the target: 100 is the fourth in its table and gives
    // 4, 5 is the second and gives 2. The other three rewards are draws of their own.
    const Case cases[] = {
        {4, MissionType::SINGLE_RUN, 500.0f, 4},   {7, MissionType::PICKUP, 7000.0f, 2},
        {2, MissionType::OBSTACLE_JUMP, 100.0f, 4}, {3, MissionType::SLIDING, 270.0f, 2},
        {13, MissionType::MULTIPLIER, 5.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        // Seeded anew for each case, so a result does not depend on the draws made by the cases
        // before it.
        engine::Random::InitState(c.seed);
        PlayerData profile;
        profile.AddMission();
        ASSERT_EQ(profile.missions.size(), 1u);
        const MissionBase& mission = *profile.missions[0];
        EXPECT_EQ(mission.GetMissionType(), c.kind);
        EXPECT_EQ(mission.max, c.max);
        EXPECT_EQ(mission.reward, c.reward);
        EXPECT_EQ(mission.progress, 0.0f);
    }
}
