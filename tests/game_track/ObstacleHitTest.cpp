// The runner running into the game's own obstacles in a real run: lives, the blink, the hit
// animation that restarts the world, the death record, and whether each obstacle can be
// passed the way its model shows (jumped, slid under or dodged).
#include "TrackFixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/animation/SimpleAnimation.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioOutput.h"
#include "engine/physics/BoxCollider.h"
#include "game/Obstacles/Obstacle.h"
#include "game/World/Layers.h"

using namespace game;

namespace {

// Gives the hit tests a way to put obstacles straight in the runner's path, to step until the
// world stops, and to start over between cases. The tests rely on a hit stopping the track: that
// is the signal RunUntilHit looks for.
struct ObstacleHitTest : RunFixture {
    ObstacleHitTest() : RunFixture(6, true, false) {}

    // A copy of an obstacle template `ahead` units up the track from the runner, in `lane`.
    engine::GameObject& PlaceAhead(const char* name, float ahead, int lane = 0) {
        engine::Template* made = world.System<engine::TemplateRegistry>().Find(name);
        EXPECT_NE(made, nullptr) << name;
        const engine::Transform& root = runner().transform();
        // The lane is a multiple of laneOffset along the root's right, so -1 is one lane to the
        // left.
        engine::GameObject& copy = made->Instantiate(
            root.position() + root.forward() * ahead + root.right() * (lane * track().laneOffset), root.rotation());
        // Kept as a handle, so that FreshRun can pass over an object that a hit has already
        // destroyed.
        m_Placed.emplace_back(&copy);
        return copy;
    }

    // Signed distance along the runner's forward axis alone: a sideways offset does not count, and
    // the value turns negative once the runner has gone past.
    float Ahead(const engine::GameObject& object) const {
        const engine::Transform& root = run.characterController->transform();
        return glm::dot(object.transform().position() - root.position(), root.forward());
    }

    // Frames until the world stops (a hit) or `frames` have gone; true on a hit.
    bool RunUntilHit(int frames) {
        // One frame at a time, so the caller gets control back on the very frame the world
        // stopped. A world that already stands would count as a hit after the first frame, so call
        // this only while the track moves.
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            if (!track().isMoving()) return true;
        }
        return false;
    }

    engine::NullAudioOutput& audio() { return *world.System<engine::AudioSystem>().nullOutput(); }
    Character& hero() { return *runner().character; }
    engine::Animator& animator() { return *hero().animator; }

    // A new run, without what the last one had placed.
    void FreshRun() {
        for (const auto& placed : m_Placed)
            if (engine::GameObject* object = placed.Get()) world.Destroy(*object);
        m_Placed.clear();
        track().End();
        Frames(1);
        // Returns only once the world moves, since RunUntilHit would take a standing world for a
        // hit.
        BeginRun();
        while (!track().isMoving()) Frames(1);
    }

    std::vector<engine::Handle<engine::GameObject>> m_Placed;
};

}  // namespace

TEST_F(ObstacleHitTest, AHitThatLeavesALifeStopsTheWorldBlinksTwoSecondsAndTheHitAnimationSetsItGoingAgain) {
    engine::GameObject& beam = PlaceAhead("LowBeam", 3.0f);
    auto* box = beam.GetComponent<engine::BoxCollider>();
    ASSERT_TRUE(RunUntilHit(60));
    EXPECT_EQ(runner().currentLife(), 2);
    EXPECT_FALSE(box->enabled()) << "the obstacle that hit is switched off";
    EXPECT_TRUE(run.characterCollider->invincible());
    EXPECT_EQ(audio().VoicesOf(*hero().hitSound).size(), 1u);
    EXPECT_TRUE(audio().VoicesOf(*hero().deathSound).empty());
    EXPECT_TRUE(beam.GetComponentInChildren<engine::SimpleAnimation>()->isPlaying()) << "it tips over";
    EXPECT_EQ(beam.GetComponent<engine::AudioSource>()->clip(), beam.GetComponent<Obstacle>()->impactedSound);
    EXPECT_EQ(animator().currentStateName(), "Hit");

    // The hit animation ends and the world moves again from its slowest, still blinking.
    int standing = 0;
    // The cap keeps a world that never restarts from hanging the test: 120 frames would read as
    // 2.0 seconds and fail the check for 0.9.
    while (!track().isMoving() && standing < 120) {
        Frames(1);
        ++standing;
    }
    EXPECT_NEAR(standing / 60.0f, 0.9f, 0.05f) << "the world stands as long as the hit animation";
    EXPECT_NEAR(track().speed(), track().minSpeed, 0.01f);
    EXPECT_TRUE(run.characterCollider->invincible());
    // The blink is timed from the hit, not from the restart. With 54 frames spent standing, 120 -
    // 54 - 10 = 56 more bring the count to 110, still blinking; 15 more make 125, past the two
    // seconds.
    Frames(60 * 2 - standing - 10);
    EXPECT_TRUE(run.characterCollider->invincible());
    Frames(15);
    EXPECT_FALSE(run.characterCollider->invincible()) << "two seconds from the hit";

    // Put in the runner's way again, the switched-off beam cannot hit a second time.
    beam.transform().SetPosition(runner().transform().position() + runner().transform().forward() * 2.0f);
    EXPECT_FALSE(RunUntilHit(60));
    EXPECT_EQ(runner().currentLife(), 2);
}

TEST_F(ObstacleHitTest, TheLastHitStartsNoBlinkAndRecordsHowTheRunEnded) {
    // The obstacle is made by a function, not beforehand, because it has to be placed ahead of the
    // runner after FreshRun has begun the case's own run. The last field tells whether the hit
    // removes the object.
    struct Case {
        const char* name;
        std::function<engine::GameObject&()> place;
        const char* recorded;
        bool destroyed;
    };
    const Case cases[] = {
        {"a barricade", [&]() -> engine::GameObject& { return PlaceAhead("Barricade", 3.0f); }, "SimpleBarricade", false},
        {"a missile", [&]() -> engine::GameObject& { return PlaceAhead("Missile", 3.0f); }, "Missile", false},
        // Not laid by the track: no kind to name, so the record names the object.
        {"a crate on the obstacle layer",
         [&]() -> engine::GameObject& {
             world.BeginAssembly();
             engine::GameObject& crate = world.CreateObject("Crate");
             crate.SetLayer(Layers::k_Obstacle);
             crate.AddComponent<engine::BoxCollider>().SetSize({0.6f, 0.6f, 0.6f});
             world.EndAssembly();
             // The crate does not come through PlaceAhead, so it has to be listed here for
             // FreshRun to clear it.
             m_Placed.emplace_back(&crate);
             const engine::Transform& root = runner().transform();
             crate.transform().SetPosition(root.position() + root.forward() * 3.0f + glm::vec3(0, 0.3f, 0));
             return crate;
         },
         "Crate", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshRun();
        // With one life left the next hit is the last. Coins and premium get different values, so
        // a record that swapped them would fail.
        runner().SetCurrentLife(1);
        runner().SetCoins(7);
        runner().SetPremium(2);
        // A handle, not a reference: the crate is gone after its hit, and the last check has to be
        // able to ask for it.
        const engine::Handle<engine::GameObject> obstacle(&c.place());
        ASSERT_TRUE(RunUntilHit(60));
        EXPECT_EQ(runner().currentLife(), 0);
        EXPECT_FALSE(run.characterCollider->invincible()) << "no blink on the last hit";
        EXPECT_EQ(audio().VoicesOf(*hero().deathSound).size(), 1u);
        EXPECT_TRUE(audio().VoicesOf(*hero().hitSound).empty());

        const CharacterCollider::DeathEvent death = run.characterCollider->deathData();
        EXPECT_EQ(death.character, "Quillan");
        EXPECT_EQ(death.obstacleType, c.recorded);
        EXPECT_EQ(death.themeUsed, "Day");
        EXPECT_EQ(death.coins, 7);
        EXPECT_EQ(death.premium, 2);
        // The world stopped on the frame RunUntilHit returned, so the track still holds the score
        // and distance of the death.
        EXPECT_EQ(death.score, track().score().Get());
        EXPECT_EQ(death.worldDistance, track().worldDistance());
        EXPECT_GT(death.worldDistance, 0.0f);
        // Looked at a frame after the hit: by then the crate is gone, while the barricade and the
        // missile remain.
        Frames(1);
        EXPECT_EQ(obstacle.Get() == nullptr, c.destroyed);
    }
}

TEST_F(ObstacleHitTest, AnInvincibleRunnerPassesThroughWithoutStoppingOrSwitchingTheObstacleOff) {
    struct Case {
        const char* name;
        std::function<void()> protect;
    };
    const Case cases[] = {
        {"the debug switch", [&] { runner().CheatInvincible(true); }},
        {"the invincibility power-up", [&] { run.characterCollider->SetInvincibleExplicit(true); }},
        {"the blink of a second chance", [&] { run.characterCollider->SetInvincible(3.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshRun();
        // Set after the restart, so that the protection belongs to the run that meets the beam.
        c.protect();
        engine::GameObject& beam = PlaceAhead("LowBeam", 3.0f);
        // 60 frames are one second, well inside the three seconds of the blink, so the protection
        // cannot run out before the beam is passed.
        EXPECT_FALSE(RunUntilHit(60));
        EXPECT_LT(Ahead(beam), -1.0f) << "the runner is past it";
        EXPECT_EQ(runner().currentLife(), 3);
        // A hit would have switched the box off and started the fall, so these two show that the
        // contact was ignored altogether.
        EXPECT_TRUE(beam.GetComponent<engine::BoxCollider>()->enabled());
        EXPECT_FALSE(beam.GetComponentInChildren<engine::SimpleAnimation>()->isPlaying());
    }
}

// The heights are the runner's: a jump lifts its 1.5-high box 1.2 at the top, a slide halves it.
TEST_F(ObstacleHitTest, EachObstacleIsPassedTheWayItsModelShowsAndOnlyThatWay) {
    // The values index the moves array below, so both lists have to keep the same order.
    enum class Move { None, Jump, Slide, Dodge };
    struct Case {
        const char* obstacle;
        Move move;
        bool hit;
    };
    const Case cases[] = {
        {"Barricade", Move::None, true},  {"Barricade", Move::Jump, false}, {"Barricade", Move::Slide, true},
        {"Barricade", Move::Dodge, false}, {"LowBeam", Move::None, true},   {"LowBeam", Move::Jump, false},
        {"LowBeam", Move::Slide, true},   {"HighBar", Move::None, true},    {"HighBar", Move::Slide, false},
        {"HighBar", Move::Jump, true},    {"Rat", Move::None, true},        {"Rat", Move::Jump, false},
        {"Missile", Move::None, true},    {"Missile", Move::Slide, true},   {"Missile", Move::Jump, true},
        {"Missile", Move::Dodge, false},
    };
    const char* const moves[] = {"standing", "jumping", "sliding", "changing lane"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.obstacle) + ", " + moves[static_cast<int>(c.move)]);
        FreshRun();
        engine::GameObject& obstacle = PlaceAhead(c.obstacle, 8.0f);
        bool moved = false;
        bool hit = false;
        // Goes on until the obstacle is 2 units behind, so that a pass counts only once the runner
        // is clear of it.
        while (!hit && Ahead(obstacle) > -2.0f) {
            const float ahead = Ahead(obstacle);
            // A jump tops out over the obstacle; a slide is low before it arrives; a lane change
            // is over well before.
            const float jumpHalf = runner().jumpLength * (1.0f + track().speedRatio()) * 0.5f;
            // The moved flag allows one move per case; without it the call would be repeated on
            // each frame within the distance.
            if (!moved && c.move == Move::Jump && ahead <= jumpHalf) moved = true, runner().Jump();
            if (!moved && c.move == Move::Slide && ahead <= 1.0f) moved = true, runner().Slide();
            if (!moved && c.move == Move::Dodge && ahead <= 4.0f) moved = true, runner().ChangeLane(-1);
            // A single frame per pass, so the distance to the obstacle is measured afresh before
            // each step.
            hit = RunUntilHit(1);
        }
        EXPECT_EQ(hit, c.hit);
        EXPECT_EQ(runner().currentLife(), c.hit ? 2 : 3);
    }
}
