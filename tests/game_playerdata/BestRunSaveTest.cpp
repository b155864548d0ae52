// The best run kept with the profile in the cloud: only a better run takes its place, it is
// loaded with the rest on sign-in, the data deletion removes it, and a save that did not get
// it there sends it again.

#include <gtest/gtest.h>

#include <memory>

#include "ProfileFixture.h"
#include "game/Replay/BestRun.h"
#include "tests/support/CapturedLog.h"

using namespace game;
using namespace tarnwick_test;

namespace {

using BestRunSave = ProfileFixture;

std::shared_ptr<const BestRun> RunScoring(int32_t score) {
    auto run = std::make_shared<BestRun>();
    run->log.gameVersion = "0.1.0";
    run->log.seed = static_cast<uint32_t>(score) * 7u;
    run->log.theme = "Day";
    run->log.character = "Quillan";
    run->log.inputs = {{30, RunAction::LEFT}, {90, RunAction::JUMP}};
    run->log.figures = {score, 0.5f * static_cast<float>(score), 3, 0, 600};
    for (int32_t i = 0; i <= 150; ++i) run->trace.Add({i > 60 ? -1024 : 0, 0, i * 300});
    return run;
}

// How many saves carried the best run.
int BestRunSaves(const FakeCloud& cloud) {
    int count = 0;
    for (const auto& save : cloud.saves) count += save.contains(BestRun::k_CloudKey) ? 1 : 0;
    return count;
}

std::optional<BestRun> Stored(const FakeCloud& cloud) {
    auto text = cloud.stored.find(BestRun::k_CloudKey);
    if (text == cloud.stored.end()) return std::nullopt;
    auto read = BestRun::Read(text->second);
    if (!read) return std::nullopt;
    return read.value();
}

}  // namespace

TEST_F(BestRunSave, OnlyABetterRunReplacesItItLoadsOnSignInAndTheDeletionRemovesIt) {
    PlayerData& profile = CreateProfile();
    EXPECT_EQ(profile.bestRun(), nullptr);
    EXPECT_TRUE(cloud->loads.back().contains(BestRun::k_CloudKey)) << "loaded with the rest";

    EXPECT_TRUE(profile.OfferBestRun(RunScoring(300)));
    WaitForSaves();
    ASSERT_TRUE(Stored(*cloud));
    EXPECT_EQ(Stored(*cloud)->score(), 300);
    EXPECT_LT(cloud->stored[BestRun::k_CloudKey].size(), 256u * 1024u);

    // Worse, or only as good: the kept one stays, and nothing goes to the cloud for it.
    for (int32_t score : {200, 300, 0}) EXPECT_FALSE(profile.OfferBestRun(RunScoring(score))) << score;
    EXPECT_FALSE(profile.OfferBestRun(nullptr));
    WaitForSaves();
    EXPECT_EQ(profile.bestRun()->score(), 300);
    EXPECT_EQ(BestRunSaves(*cloud), 1);

    EXPECT_TRUE(profile.OfferBestRun(RunScoring(450)));
    // Other saves of the profile do not send the best run again.
    profile.Add(ConsumableType::COIN_MAG);
    profile.Save();
    WaitForSaves();
    EXPECT_EQ(BestRunSaves(*cloud), 2);
    EXPECT_EQ(Stored(*cloud)->score(), 450);

    // Signed in again (another device, or the next start): the best run is the stored one.
    PlayerData::SignOut();
    PlayerData& again = CreateProfile();
    ASSERT_NE(again.bestRun(), nullptr);
    EXPECT_EQ(*again.bestRun(), *RunScoring(450));

    // The deletion removes it, here and in the cloud, for good.
    PlayerData::NewSave();
    EXPECT_EQ(again.bestRun(), nullptr);
    WaitForSaves();
    EXPECT_EQ(cloud->stored[BestRun::k_CloudKey], "");
    PlayerData::SignOut();
    PlayerData& afterDeletion = CreateProfile();
    EXPECT_EQ(afterDeletion.bestRun(), nullptr);
    EXPECT_TRUE(afterDeletion.isSynced());
    EXPECT_TRUE(afterDeletion.OfferBestRun(RunScoring(10))) << "any run that scores is the first best run again";
}

// The ghost setting is the player's own, like the volumes: stored, and kept by the deletion.
TEST_F(BestRunSave, TheGhostSettingIsStoredAndSurvivesTheDeletion) {
    PlayerData& profile = CreateProfile();
    EXPECT_TRUE(profile.gameData.showGhost);
    profile.gameData.showGhost = false;
    profile.Save();
    WaitForSaves();
    PlayerData::SignOut();
    PlayerData& again = CreateProfile();
    EXPECT_FALSE(again.gameData.showGhost);
    PlayerData::NewSave();
    EXPECT_FALSE(again.gameData.showGhost);
}

TEST_F(BestRunSave, AStoredBestRunThatDoesNotReadIsNoneAndTheProfileStillLoads) {
    cloud->stored[BestRun::k_CloudKey] = "bm90IGEgcnVu";  // base64, but of no run
    CapturedLog log;
    PlayerData& profile = CreateProfile();
    EXPECT_TRUE(profile.isSynced());
    EXPECT_EQ(profile.bestRun(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Ignoring the stored best run: "));
    EXPECT_TRUE(profile.OfferBestRun(RunScoring(5)));
    WaitForSaves();
    EXPECT_EQ(Stored(*cloud)->score(), 5);
}

TEST_F(BestRunSave, ABestRunTheCloudDidNotTakeGoesWithTheNextSave) {
    PlayerData& profile = CreateProfile();
    cloud->failSavesOfKey = BestRun::k_CloudKey;
    EXPECT_TRUE(profile.OfferBestRun(RunScoring(700)));
    WaitForSaves();
    EXPECT_FALSE(Stored(*cloud));
    cloud->failSavesOfKey.clear();
    profile.Save();
    WaitForSaves();
    ASSERT_TRUE(Stored(*cloud)) << "sent again";
    EXPECT_EQ(Stored(*cloud)->score(), 700);
}
