/*
 * Checks that a SimpleAnimation starts its default clip on request, follows scaled game time and
 * stops at the end.
 */
#include <gtest/gtest.h>

#include "engine/animation/SimpleAnimation.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

using namespace engine;

TEST(SimpleAnimation, PlaysTheDefaultClipToItsEndByGameTime) {
    Time::Reset();
    World world;
    Engine engine{world};
    world.BeginAssembly();
    auto& animation = world.CreateObject("barrier").AddComponent<SimpleAnimation>();
    animation.clips = {{"Idle", 1.0f, true}, {"Fall", 0.5f, false}};
    animation.defaultClip = "Fall";
    world.EndAssembly();

    // Naming a default clip does not start it; Play does.
    EXPECT_FALSE(animation.isPlaying());
    ASSERT_TRUE(animation.Play());
    EXPECT_TRUE(animation.IsPlaying("Fall"));
    for (int i = 0; i < 15; ++i) engine.Step(1.0f / 60.0f);
    EXPECT_NEAR(animation.normalizedTime(), 0.5f, 1e-4f);
    Time::SetTimeScale(0.0f);
    for (int i = 0; i < 60; ++i) engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(animation.isPlaying());
    Time::SetTimeScale(1.0f);
    // With the first 15 frames this makes 31, just over the 0.5 s clip, so rounding cannot leave
    // it unfinished. The ended clip keeps its name and holds at 1.
    for (int i = 0; i < 16; ++i) engine.Step(1.0f / 60.0f);
    EXPECT_FALSE(animation.isPlaying());
    EXPECT_EQ(animation.currentClipName(), "Fall");
    EXPECT_FLOAT_EQ(animation.normalizedTime(), 1.0f);
}
