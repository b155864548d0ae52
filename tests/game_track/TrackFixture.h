#pragma once

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Tracks/LocalRunServices.h"
#include "game/Tracks/TrackManager.h"
#include "game/Tracks/TrackSegment.h"
#include "game/World/Coin.h"
#include "game/World/Layers.h"
#include "game/content/ContentLibrary.h"
#include "game/scenes/RunWorld.h"

// A world with the engine, and helpers to make straight test segments and themes.
struct TrackFixture : ::testing::Test {
    engine::World world;
    engine::Engine engine{world};

    void SetUp() override {
        engine::Time::Reset();
        engine::AudioListener::Reset();
        engine::Random::InitState(1);
    }
    void TearDown() override { game::Coin::ReplaceCoinPool(nullptr); }

    // The run's world from the game's own content, assembled the way the game scene does it.
    void BuildRun(game::RunServices* services, game::scenes::RunWorld& run) {
        auto content = game::content::ContentLibrary::Instance().Ensure(world);
        ASSERT_TRUE(content);
        world.BeginAssembly();
        run = game::scenes::RunWorldBuilder::Build(world, *content.value(), services);
        world.EndAssembly();
    }

    // Out of play: destroyed, or back in the run's pools (asleep at the scene's root).
    static bool OutOfPlay(const engine::GameObject* object) { return !object || (!object->activeSelf() && !object->parent()); }
    template <class T>
    static bool OutOfPlay(const engine::Handle<T>& handle) {
        const T* target = handle.Get();
        if constexpr (std::is_base_of_v<engine::GameObject, T>)
            return OutOfPlay(target);
        else
            return !target || OutOfPlay(&target->gameObject());
    }

    void Frames(int count, float frameSeconds = 1.0f / 60.0f) {
        for (int i = 0; i < count; ++i) engine.Step(frameSeconds);
    }

    // A segment template whose path runs through `nodes` (local positions).
    engine::Template& SegmentTemplate(const std::string& name, std::vector<glm::vec3> nodes) {
        return world.System<engine::TemplateRegistry>().Register(name, [nodes](engine::GameObject& root) {
            auto& segment = root.AddComponent<game::TrackSegment>();
            engine::GameObject& path = root.CreateChild("Path");
            for (const glm::vec3& node : nodes) path.CreateChild("Node").transform().SetLocalPosition(node);
            segment.pathParent = &path;
        });
    }

    engine::Template& CoinTemplate(const std::string& name = "TestCoin") {
        return world.System<engine::TemplateRegistry>().Register(name, [](engine::GameObject& root) {
            root.AddComponent<game::Coin>();
        });
    }

    // A placed segment copied from a template, the way the track manager places one.
    game::TrackSegment& PlacedSegment(engine::Template& segmentTemplate) {
        engine::GameObject& copy = segmentTemplate.Instantiate();
        auto* segment = copy.GetComponent<game::TrackSegment>();
        segment->OnMyEnable();
        return *segment;
    }
};

// The game's own run on local services, built for each test with its track seeded; with
// `moving`, the run has begun and the runner is moving when the test starts. Unless told
// otherwise the runner passes through obstacles (the runner control's debug switch), so that
// a test of what goes on while the world moves is not cut short by the first barricade.
struct RunFixture : TrackFixture {
    RunFixture(int seed, bool moving, bool passThroughObstacles = true)
        : m_Seed(seed), m_Moving(moving), m_PassThrough(passThroughObstacles) {}

    game::LocalRunServices services;
    game::scenes::RunWorld run;

    void SetUp() override {
        TrackFixture::SetUp();
        BuildRun(&services, run);
        if (HasFatalFailure()) return;
        track().SetTrackSeed(m_Seed);
        if (!m_Moving) return;
        BeginRun();
        while (!track().isMoving()) Frames(1);
    }

    // A fresh run (or the continuation when isRerun is set) with the fixture's obstacle rule.
    void BeginRun() {
        track().Begin();
        runner().CheatInvincible(m_PassThrough);
    }

    // Takes everything laid on the road off the track, obstacles and pickups, those laid and
    // those to come, for a test that puts its own in the way.
    void ClearTheRoad() {
        auto clear = [](game::TrackSegment& segment) {
            for (engine::GameObject* holder : {segment.objectRoot.Get(), segment.collectibleTransform.Get(), &segment.gameObject()}) {
                if (!holder) continue;
                for (const auto& child : holder->children()) {
                    const int layer = child->layer();
                    if (layer == game::Layers::k_Obstacle || layer == game::Layers::k_Pickups || layer == game::Layers::k_Powerups)
                        child->SetActive(false);
                }
            }
        };
        for (const auto& segment : track().segments())
            if (game::TrackSegment* laid = segment.Get()) clear(*laid);
        track().newSegmentCreated = clear;
    }

    game::TrackManager& track() { return *run.trackManager; }
    game::CharacterInputController& runner() { return *run.characterController; }

private:
    int m_Seed;
    bool m_Moving;
    bool m_PassThrough;
};
