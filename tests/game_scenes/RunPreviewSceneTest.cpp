/*
 * Runs the preview scene through the same countdown, steering and distance checks as the main
 * scene. Loading "Main" is enough to set it going, with no StartRun call, and its texts sit
 * directly under "Canvas".
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/harness/HeadlessGame.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Tracks/TrackManager.h"
#include "game/scenes/RunPreviewScene.h"

using namespace game;

TEST(RunPreviewScene, CountsDownFiveToOneThenTheHeroRunsAndSteers) {
    engine::HeadlessGame game;
    game.SetBuildList({scenes::RunPreviewScene::Recipe(nullptr, 9)});
    ASSERT_TRUE(game.LoadScene("Main"));

    std::vector<std::string> shown;
    // 240 frames are four seconds, in which all five numbers must pass and the track start moving.
    for (int frame = 0; frame < 240; ++frame) {
        game.Frames(1);
        const std::string text = game.TextOf("Canvas/Countdown").value_or("?");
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
    game.Swipe({270, 480}, {270, 600});
    EXPECT_TRUE(runner->isJumping());
    game.Seconds(2.0);
    EXPECT_GT(track->worldDistance(), 10.0f);
    // Only the unit is looked for, so the other figures in this text may change freely.
    EXPECT_NE(game.TextOf("Canvas/Figures").value_or("").find(" m"), std::string::npos);
}
