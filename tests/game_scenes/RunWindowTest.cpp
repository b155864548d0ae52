// The run drawn by the real host under SDL's offscreen driver: the countdown over the track,
// then the hero on the curved, fogged Day track. TARNWICK_SCREENSHOTS=folder keeps pictures.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Time.h"
#include "engine/render/ShaderGlobals.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Tracks/TrackManager.h"
#include "game/scenes/MainScene.h"
#include "tests/support/WindowFixture.h"

namespace {

struct RunWindowTest : tarnwick_test::WindowFixture {
    RunWindowTest() : WindowFixture({540, 960}) {}

    glm::ivec3 Pixel(const std::vector<uint8_t>& rgba, int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * host->frameSize().x + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

}  // namespace

TEST_F(RunWindowTest, TheHeroRunsOnTheCurvedFoggedTrackAfterTheCountdown) {
    world.SetBuildList({game::scenes::MainScene::Recipe({nullptr, nullptr, 4, false})});
    ASSERT_TRUE(world.LoadSceneNow("Main"));
    ASSERT_TRUE(game::scenes::MainScene::StartRun(world));
    host->RunFrames(engine, 30, 1.0f / 60.0f);
    Keep("countdown.png");
    const std::vector<uint8_t> countdown = host->ReadFrame();

    host->RunFrames(engine, 60 * 8, 1.0f / 60.0f);
    Keep("running.png");
    game::TrackManager* track = game::TrackManager::instance();
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->isMoving());
    EXPECT_FLOAT_EQ(engine::ShaderGlobals::GetGlobalFloat("_CurveStrength"), 0.01f);

    const std::vector<uint8_t> running = host->ReadFrame();
    const glm::ivec2 size = host->frameSize();
    // The sky lies above, the road below: the two halves of the picture differ in colour.
    const glm::ivec3 top = Pixel(running, size.x / 2, size.y / 10);
    const glm::ivec3 bottom = Pixel(running, size.x / 2, size.y * 9 / 10);
    EXPECT_GT(top.b, top.r) << "a blue sky";
    EXPECT_NE(top, bottom);
    EXPECT_NE(countdown, running) << "the world moved";

    // Jump, slide, hit and fall each show a pose of their own. The world stands still (time
    // scale 0) so that the hero's pose is the only thing that can change between pictures.
    auto* runner = world.FindObjectOfType<game::CharacterInputController>();
    ASSERT_NE(runner, nullptr);
    engine::Time::SetTimeScale(0.0f);
    host->RunFrames(engine, 3, 1.0f / 60.0f);
    const std::vector<uint8_t> frozen = host->ReadFrame();
    host->RunFrames(engine, 3, 1.0f / 60.0f);
    ASSERT_EQ(host->ReadFrame(), frozen) << "a frozen world draws the same picture again";

    struct Pose {
        const char* name;
        std::function<void()> start;
    };
    const Pose poses[] = {
        {"jump", [&] { runner->Jump(); }},
        {"slide", [&] { runner->Slide(); }},
        {"hit", [&] { runner->StopMoving(); runner->character->SetAnimatorTrigger("Hit"); }},
        {"dead", [&] { runner->character->SetAnimatorBool("Dead", true); }},
    };
    std::vector<std::pair<const char*, std::vector<uint8_t>>> seen{{"running", frozen}};
    for (const Pose& pose : poses) {
        pose.start();
        host->RunFrames(engine, 3, 1.0f / 60.0f);
        Keep((std::string(pose.name) + ".png").c_str());
        std::vector<uint8_t> picture = host->ReadFrame();
        for (const auto& [other, before] : seen) EXPECT_NE(picture, before) << pose.name << " looks like " << other;
        seen.emplace_back(pose.name, std::move(picture));
    }
    engine::Time::SetTimeScale(1.0f);
}
