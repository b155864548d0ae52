/*
 * Gives each test its own in-memory cloud with nobody's profile loaded, and detaches PlayerData
 * from it afterwards. CreateProfile has to come before WaitForSaves, which goes through the
 * current profile.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "FakeCloud.h"
#include "engine/core/Random.h"
#include "game/PlayerData/PlayerData.h"

// A signed-in player whose profile lives in a FakeCloud.
struct ProfileFixture : ::testing::Test {
    std::shared_ptr<FakeCloud> cloud = std::make_shared<FakeCloud>();

    void SetUp() override {
        engine::Random::InitState(42);
        game::PlayerData::SignOut();
        game::PlayerData::UseCloudSave(cloud);
    }
    void TearDown() override {
        if (game::PlayerData::instance()) {
            // Parked saves finish only when released, so waiting for them first would hang.
            // Holding is switched off beforehand so that follow-up requests are not parked in
            // turn.
            cloud->holdSaves = false;
            while (cloud->HeldSaves() > 0) cloud->FinishOldestSave();
            engine::WaitFor(game::PlayerData::instance()->WaitForSaves());
        }
        game::PlayerData::SignOut();
        game::PlayerData::UseCloudSave(nullptr);
    }

    game::PlayerData& CreateProfile() {
        engine::WaitFor(game::PlayerData::Create());
        return *game::PlayerData::instance();
    }
    void WaitForSaves() { engine::WaitFor(game::PlayerData::instance()->WaitForSaves()); }
};
