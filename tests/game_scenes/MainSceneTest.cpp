/*
 * Plays the main scene frame by frame in a HeadlessGame and follows a run from countdown to last
 * life and second chance. Each test sets the build list, loads "Main" and calls StartRun before it
 * advances frames; only then are the track and runner looked up by object name. Input goes in as
 * keys and swipes, and the outcome is read from the components and the on-screen text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/harness/HeadlessGame.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Tracks/TrackManager.h"
#include "game/GameManager/GameState.h"
#include "game/scenes/MainScene.h"

using namespace game;

TEST(MainScene, CountsDownFiveToOneThenTheHeroRunsAndSteers) {
    engine::HeadlessGame game;
    game.SetBuildList({scenes::MainScene::Recipe({nullptr, nullptr, 9, false})});
    ASSERT_TRUE(game.LoadScene("Main"));
    ASSERT_TRUE(scenes::MainScene::StartRun(game.world()));

    std::vector<std::string> shown;
    for (int frame = 0; frame < 240; ++frame) {
        game.Frames(1);
        // A missing label reads as "?" and spoils the expected list, while an empty text is
        // skipped. A number is stored only when it differs from the last one, as each stays up for
        // many frames.
        const std::string text = game.TextOf("RunCanvas/Countdown").value_or("?");
        if (!text.empty() && (shown.empty() || shown.back() != text)) shown.push_back(text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1"}));

    auto* track = game.Get<TrackManager>("TrackManager");
    auto* runner = game.Get<CharacterInputController>("CharacterSlot");
    ASSERT_TRUE(track && runner);
    EXPECT_TRUE(track->isMoving());
    game.PressKey(engine::KeyCode::LeftArrow);
    EXPECT_EQ(runner->currentLane(), 0);
    game.Swipe({270, 480}, {400, 480});
    EXPECT_EQ(runner->currentLane(), 1);
    // Screen y grows upwards here: 480 to 600 is a swipe up, hence the jump.
    game.Swipe({270, 480}, {270, 600});
    EXPECT_TRUE(runner->isJumping());
    game.Seconds(2.0);
    EXPECT_GT(track->worldDistance(), 10.0f);
    const std::string distance = game.TextOf("RunCanvas/WholeUI/Distance").value_or("");
    // The label cuts the fraction off instead of rounding: 37.9 shows as 37m.
    EXPECT_EQ(distance, std::to_string(static_cast<int>(track->worldDistance())) + "m");
}

// Left alone in the middle lane, the runner loses its three lives on the first obstacles
// after the two empty segments a run starts with; the run then stays where it ended, the
// runner down and knocked out, until a second chance takes it on.
TEST(MainScene, WithoutInputTheRunEndsOnTheFirstObstaclesAfterTheEmptySegments) {
    for (int seed : {1, 2, 3, 4}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        engine::HeadlessGame game;
        game.SetBuildList({scenes::MainScene::Recipe({nullptr, nullptr, seed, false})});
        ASSERT_TRUE(game.LoadScene("Main"));
        ASSERT_TRUE(scenes::MainScene::StartRun(game.world()));
        game.Frames(2);  // the run begins, then the track is laid
        auto* track = game.Get<TrackManager>("TrackManager");
        auto* runner = game.Get<CharacterInputController>("CharacterSlot");
        ASSERT_TRUE(track && runner);
        // Two empty segments and at least one that can hold obstacles.
        ASSERT_GE(track->segments().size(), 3u);
        // The distance at which the empty segments end. The runner starts some way into the first
        // one, so that part is never run: lengths of 30 and 40 with a start 2 m in would give 68.
        const float empty = track->segments()[0]->worldLength() + track->segments()[1]->worldLength() -
                            TrackManager::k_StartingSegmentDistance;
        std::vector<float> hits;
        int lives = runner->currentLife();
        ASSERT_EQ(lives, 3);
        for (int frame = 0; frame < 60 * 120 && lives > 0; ++frame) {
            game.Frames(1);
            // Lives are compared with the frame before, at most one entry a frame, so three
            // entries also mean that the lives went one at a time.
            if (runner->currentLife() < lives) hits.push_back(track->worldDistance());
            lives = runner->currentLife();
        }
        // These two checks stop the test before hits is indexed or its front and back are read.
        ASSERT_EQ(lives, 0) << "two minutes without dying";
        ASSERT_EQ(hits.size(), 3u);
        EXPECT_GT(hits.front(), empty) << "nothing on the empty segments";
        EXPECT_LT(hits.back(), empty + 100.0f) << "within the first few obstacles";
        std::printf("seed %d: hits at %.1f, %.1f, %.1f m (empty segments end at %.1f m), on %s\n", seed, hits[0], hits[1],
                    hits[2], empty, runner->characterCollider->deathData().obstacleType.c_str());

        const float distance = track->worldDistance();
        game.Seconds(3.0);
        EXPECT_FALSE(track->isMoving());
        // Exact equality is meant: even a tiny step in those three seconds would be movement.
        EXPECT_EQ(track->worldDistance(), distance) << "the world stands after the last life";
        EXPECT_EQ(runner->character->animator->currentStateName(), "Dead");
        EXPECT_TRUE(runner->characterCollider->koParticle->activeInHierarchy());
        auto* run = game.Get<GameState>("GameManager");
        ASSERT_NE(run, nullptr);
        EXPECT_TRUE(run->isFinished());

        run->SecondWind();
        // The life is back as soon as SecondWind returns, but the knock-out effect is checked only
        // after another frame.
        EXPECT_EQ(runner->currentLife(), 1) << "the second chance goes on with one life";
        game.Frames(1);  // the track begins again at the frame's end
        EXPECT_FALSE(runner->characterCollider->koParticle->activeInHierarchy());
    }
}

// The last hit's "Hit" trigger goes unused (the runner falls instead). A second chance must not
// find it waiting: the hit state would end within the countdown and set the world going early.
TEST(MainScene, ASecondChanceAfterTheLastHitWaitsForItsCountdown) {
    engine::HeadlessGame game;
    game.SetBuildList({scenes::MainScene::Recipe({nullptr, nullptr, 1, false})});
    ASSERT_TRUE(game.LoadScene("Main"));
    ASSERT_TRUE(scenes::MainScene::StartRun(game.world()));
    game.Frames(2);
    auto* track = game.Get<TrackManager>("TrackManager");
    auto* runner = game.Get<CharacterInputController>("CharacterSlot");
    ASSERT_TRUE(track && runner);
    // At most 7200 frames, two minutes of play, so a runner that never dies cannot hang the test.
    for (int frame = 0; frame < 60 * 120 && runner->currentLife() > 0; ++frame) game.Frames(1);
    ASSERT_EQ(runner->currentLife(), 0);
    // Gives the fall time to reach the "Dead" state, which the continuation has to start from.
    game.Seconds(1.0);
    ASSERT_EQ(runner->character->animator->currentStateName(), "Dead");

    // The continuation is driven by hand, without GameState: the life and the rerun flag are set
    // before Begin starts the countdown again.
    runner->SetCurrentLife(1);
    track->SetRerun(true);
    track->Begin();
    int frames = 0;
    // The loop ends once the countdown reads -1, its value when it is over, and the track moves.
    // Movement seen inside the loop therefore means that the world set off early. The limit of 600
    // frames is ten seconds.
    while (track->timeToStart() != -1.0f || !track->isMoving()) {
        ASSERT_FALSE(track->isMoving()) << "moving with " << track->timeToStart() << " s of countdown left";
        ASSERT_LT(++frames, 600);
        game.Frames(1);
    }
    EXPECT_TRUE(runner->characterCollider->invincible()) << "the continuation blinks";
}
