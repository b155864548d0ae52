/*
 * Runs a ParticleSystem inside a real World and Engine and checks its particle count and its
 * playing state as time passes. Make builds a configured effect, and the tests then move the
 * clock, the time scale or the object's active flag.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/effects/ParticleSystem.h"

using namespace engine;

namespace {
struct Effects : ::testing::Test {
    World world;
    Engine engine{world};
    void SetUp() override { Time::Reset(); }

    ParticleSystem& Make(bool loop, int burst, float rate, int capacity) {
        // The fields are set before the assembly ends, so the burst on enable already uses them:
        // the first test finds its 10 particles before any frame has run.
        world.BeginAssembly();
        auto& effect = world.CreateObject("puff").AddComponent<ParticleSystem>();
        effect.loop = loop;
        effect.burstCount = burst;
        effect.emissionRate = rate;
        effect.maxParticles = capacity;
        effect.duration = 0.5f;
        effect.startLifetime = 0.2f;
        world.EndAssembly();
        return effect;
    }
};
}  // namespace

TEST_F(Effects, ABurstPlaysOnEnableAndDiesOutAfterItsDuration) {
    auto& effect = Make(false, 10, 0.0f, 64);
    EXPECT_EQ(effect.particleCount(), 10);
    EXPECT_TRUE(effect.isPlaying());
    engine.Advance(0.1);
    const auto& first = effect.particles()[0];
    EXPECT_GT(first.position.y, 0.0f) << "particles fly up from the object";
    // The effect lasts 0.5 s and a particle 0.2 s, so all is over by 0.7 s, well before the 1.1 s
    // reached here.
    engine.Advance(1.0);
    EXPECT_EQ(effect.particleCount(), 0);
    EXPECT_FALSE(effect.isPlaying());
}

TEST_F(Effects, EmissionNeverOutgrowsThePoolAndLoopsKeepGoing) {
    // At 1000 particles a second living 0.2 s each, about 200 would be alive without the limit of
    // 16.
    auto& effect = Make(true, 0, 1000.0f, 16);
    for (int i = 0; i < 120; ++i) {
        engine.Step();
        ASSERT_LE(effect.particleCount(), 16);
    }
    EXPECT_TRUE(effect.isEmitting());
    EXPECT_GT(effect.particleCount(), 0);
}

TEST_F(Effects, FreezesAtTimeScaleZeroAndClearsWhenDeactivated) {
    auto& effect = Make(false, 5, 0.0f, 8);
    Time::SetTimeScale(0.0f);
    // A full second is five particle lifetimes, yet at scale zero none may expire.
    engine.Advance(1.0);
    EXPECT_EQ(effect.particleCount(), 5);
    Time::SetTimeScale(1.0f);
    effect.gameObject().SetActive(false);
    EXPECT_EQ(effect.particleCount(), 0);
    EXPECT_FALSE(effect.isPlaying());
    effect.gameObject().SetActive(true);
    EXPECT_EQ(effect.particleCount(), 5) << "playOnEnable starts a new burst";
}
