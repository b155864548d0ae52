/*
 * Plays whole ad scenarios: load the scene, wait until an ad is ready, show it, let game time
 * pass, close it, then check rewards, time scale, sound and log. The primary network is watched
 * through RewardedReady and InterstitialReady, the second through the network object, and SetFill
 * decides which of them has an ad to give. Answers come later than the call that asked for them,
 * so the scenarios poll with Until instead of asserting at once. Fill and connectivity are set
 * before the scene loads where the first request should already feel them.
 */
#include "AdsFixture.h"

#include "engine/ui/UIRect.h"
#include "game/Ads/WatchAdButton.h"
#include "game/PlayerData/PlatformCloudSave.h"
#include "game/PlayerData/PlayerData.h"
#include "platform/services/AuthenticationService.h"
#include "platform/services/CloudSaveService.h"

using namespace ads_test;

namespace {

constexpr const char* k_Game = "tarnwick-house-network";
constexpr const char* k_Rewarded = "Rewarded_Android";
constexpr const char* k_Interstitial = "Interstitial_Android";

struct Ads : AdsFixture {
    // Counts the log lines whose text is exactly the load message. The log keeps growing during a
    // test, so a caller takes the count before a show and waits for a higher one to recognise a
    // fresh load.
    size_t LoadedLines() {
        size_t count = 0;
        for (const auto& line : game->log().Lines()) count += line.text == "Rewarded ad loaded !!" ? 1 : 0;
        return count;
    }
};

}  // namespace

// Both rounds share one scene, so the second also shows that the replacement ad can be used. The
// watch times sit on either side of the creative's end: 6.0 s is past the 5 s minimum but short of
// 15 s and pays 0, while 15.5 s is past the end and pays 1.
TEST_F(Ads, ARewardedAdRewardsOnlyWhenWatchedToTheEndAndIsReplacedAfterwards) {
    // The house creative may be closed after 5 s and ends after 15 s.
    struct Case {
        const char* name;
        double watchSeconds;
        int rewards;
    };
    LoadGameScene(false);
    for (const Case& c : {Case{"closed early", 6.0, 0}, Case{"watched to the end", 15.5, 1}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Until([&] { return RewardedReady(); }));
        const size_t loadsBefore = LoadedLines();
        int rewards = 0;
        ads->ShowRewardedAd([&] { ++rewards; });
        ASSERT_TRUE(Until([&] { return engine::Time::timeScale() == 0.0f; })) << "the game stands still behind the ad";
        EXPECT_FALSE(CloseAd()) << "no close button before the creative's minimum time";
        game->Seconds(c.watchSeconds);
        ASSERT_TRUE(CloseAd());
        ASSERT_TRUE(Until([&] { return RewardedReady() && LoadedLines() > loadsBefore; }))
            << "a new rewarded ad is loaded after the close";
        EXPECT_EQ(rewards, c.rewards);
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
        EXPECT_FALSE(AdShowing());
    }
}

// The frozen time scale stops the game but not the ad: 5.2 s carry the creative past its 5 s
// minimum while timeScale stays 0. Closing the ad enters the run and restores the time scale, but
// the listener stays paused a while longer.
TEST_F(Ads, AnInterstitialFreezesTheGameThenStartsTheRunAndSoundComesBackASecondLater) {
    LoadGameScene(false);
    ASSERT_TRUE(Until([&] { return InterstitialReady(); }));
    engine::AudioListener::SetPause(true);  // as the loadout screen leaves it
    ads->ShowInterstitialAd();
    ASSERT_TRUE(Until([&] { return engine::Time::timeScale() == 0.0f; }));
    ASSERT_TRUE(game->log().Contains("Interstitial ad recorded an impression."));
    game->Seconds(5.2);
    EXPECT_EQ(run->entered, 0) << "the run waits for the interstitial";
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    ASSERT_TRUE(CloseAd());
    ASSERT_TRUE(Until([&] { return run->entered == 1; }));
    EXPECT_EQ(game::GameManager::instance()->topState(), run);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_TRUE(engine::AudioListener::pause());
    // The two steps straddle the one-second delay: after 0.5 s the sound is still off, and after
    // 0.5 + 0.6 = 1.1 s it must be back.
    game->Seconds(0.5);
    EXPECT_TRUE(engine::AudioListener::pause()) << "not before a second has passed";
    game->Seconds(0.6);
    EXPECT_FALSE(engine::AudioListener::pause());
    EXPECT_TRUE(Until([&] { return InterstitialReady(); })) << "the next one is loaded";
}

// With the primary's fill at 0 before the scene loads, ShowRewardedAd finds no ad there and falls
// through to the second network. A round starts with both placements ready, so the second round
// also needs the reload that follows the first show.
TEST_F(Ads, WhenThePrimaryHasNoFillTheSecondNetworkShowsAndOnlyAFinishedVideoRewards) {
    SetFill("tarnwick-rewarded", 0.0);
    SetFill("tarnwick-interstitial", 0.0);
    struct Case {
        const char* name;
        double watchSeconds;
        int rewards;
    };
    LoadGameScene();
    for (const Case& c : {Case{"skipped", 6.0, 0}, Case{"completed", 15.5, 1}}) {
        SCOPED_TRACE(c.name);
        // The network starts 3 s after the client and loads 3 s after that.
        ASSERT_TRUE(Until([&] { return network.isReady(k_Rewarded) && network.isReady(k_Interstitial); }, 4000));
        EXPECT_FALSE(RewardedReady());
        int rewards = 0;
        ads->ShowRewardedAd([&] { ++rewards; });
        EXPECT_TRUE(game->log().Contains("Rewarded ad not ready"));
        ASSERT_TRUE(Until([&] { return AdShowing(); }));
        game->Seconds(c.watchSeconds);
        ASSERT_TRUE(CloseAd());
        ASSERT_TRUE(Until([&] { return network.isReady(k_Rewarded); })) << "loaded again after the show";
        EXPECT_EQ(rewards, c.rewards);
        EXPECT_TRUE(game->log().Contains(std::string(k_Rewarded) + "-----------------------------"));
    }
    // The second network's interstitial does not lead into the run: the screen that asked stays.
    ads->ShowInterstitialAd();
    ASSERT_TRUE(Until([&] { return AdShowing(); }));
    game->Seconds(5.2);
    ASSERT_TRUE(CloseAd());
    // Gives a run time to start if the close led into one; checked at once, the count could be 0
    // simply because nothing had been processed yet.
    game->Seconds(0.5);
    EXPECT_EQ(run->entered, 0);
}

// The third argument of SetFill aims at the second network's game, whose requests are counted
// under the key game/tarnwick-house-network/Rewarded_Android. Doubling waits put the tries of a
// placement at about 6, 9, 15, 27 and 51 s, so five fit into the minute and two placements make
// about 10 loads, inside the bounds of 6 and 12. Retrying at once would go far beyond them.
TEST_F(Ads, WithoutFillTheSecondNetworkTriesAgainAfterGrowingWaitsNotAtOnce) {
    SetFill(k_Rewarded, 0.0, k_Game);
    SetFill(k_Interstitial, 0.0, k_Game);
    const std::string rewardedKey = std::string("game/") + k_Game + "/" + k_Rewarded;
    LoadGameScene();
    // A minute: the first loads at 6 s, then tries 3, 6, 12 and 24 s after each failure.
    for (int frame = 0; frame < 60 * 60; ++frame) {
        // Runs the answers already queued without waiting for more, then advances one frame; 3600
        // frames at 60 a second make the minute.
        engine::MainThreadQueue::Instance().WaitAndRun(std::chrono::milliseconds(0));
        game->Frames(1);
    }
    const int loads = network.loadCount();
    EXPECT_GE(loads, 6) << "both placements are still tried";
    EXPECT_LE(loads, 12);
    EXPECT_LE(Requests(rewardedKey), 6);
    EXPECT_GE(secondNetwork->RetryDelay(k_Rewarded), 24.0f);
    EXPECT_LE(secondNetwork->RetryDelay(k_Rewarded), game::ADManager::k_LongestRetrySeconds);

    // Fill again: the next try loads, and the waits start over.
    SetFill(k_Rewarded, 1.0, k_Game);
    ASSERT_TRUE(Until([&] { return secondNetwork->isRewardedVideoLoaded(); }, 6000));
    EXPECT_EQ(secondNetwork->RetryDelay(k_Rewarded), game::ADManager::k_FirstRetrySeconds);
}

// The override is set before the scene loads, so the networks meet a device without connection
// from the start. A show must then leave the time scale at 1, because no ad will be closed to
// restore it.
TEST_F(Ads, OfflineTheGameGoesOnWithoutAdsAndNothingRewards) {
    engine::Device::Instance().Network().SetOverride(false);
    LoadGameScene();
    game->Seconds(60.0);
    EXPECT_EQ(network.loadCount(), 0) << "the second network cannot start, so it loads nothing";
    int rewards = 0;
    ads->ShowRewardedAd([&] { ++rewards; });
    ads->ShowInterstitialAd();
    game->Seconds(2.0);
    EXPECT_FALSE(AdShowing());
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(run->entered, 0) << "no interstitial: the player stays on the screen that asked";
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_TRUE(game->log().Contains("Rewarded failed to loadNetwork error: the device is offline."));
}

TEST_F(Ads, TheBannerShowsAtTheBottomUntilDestroyed) {
    LoadGameScene(false);
    ads->DestroyBannerAd();
    EXPECT_FALSE(game->log().Contains("Destroying banner Ad")) << "nothing to destroy yet";
    ads->LoadBannerAd();
    ASSERT_TRUE(Until([&] { return game->Find("BannerAd/Strip") != nullptr; }));
    EXPECT_TRUE(Until([&] { return game->log().Contains("Banner view recorded an impression."); }));
    engine::UIRect* strip = game->Get<engine::UIRect>("BannerAd/Strip");
    ASSERT_NE(strip, nullptr);
    EXPECT_FLOAT_EQ(strip->screenRect().min.y, 0.0f);
    ads->DestroyBannerAd();
    game->Frames(1);
    EXPECT_EQ(game->Find("BannerAd/Strip"), nullptr);

    SetFill("tarnwick-banner", 0.0);
    ads->LoadBannerAd();
    EXPECT_TRUE(Until([&] { return game->log().Contains(engine::LogLevel::Error, "Banner view failed to load an ad with error : No fill"); }));
    EXPECT_EQ(game->Find("BannerAd/Strip"), nullptr);
}

// The profile is created before the button exists, because the payout goes into it. The starting
// premium is remembered and the payout checked as premium + 5, so the test does not depend on the
// amount a new profile holds.
TEST_F(Ads, TheWatchAdButtonPaysFivePremiumForAWatchedAdAndThenCoolsDown) {
    platform::AuthenticationService auth{services};
    platform::CloudSaveService cloud{services};
    Await(auth.SignUpWithUsernamePasswordAsync("ad_watcher", "Runner_Pass1"));
    game::PlayerData::UseCloudSave(std::make_shared<game::PlatformCloudSave>(cloud, services));
    Await(game::PlayerData::Create());
    game::PlayerData& profile = *game::PlayerData::instance();
    const int premium = profile.gameData.premium;

    LoadGameScene(false);
    auto& object = game->world().CreateObject("WatchAd");
    auto& button = object.AddComponent<engine::Button>();
    auto& label = object.AddComponent<engine::Text>();
    auto& watch = object.AddComponent<game::WatchAdButton>();
    watch.watchAdButton = &button;
    watch.cooldownText = &label;
    game->Frames(1);
    ASSERT_EQ(label.text, "Watch AD!");
    ASSERT_TRUE(Until([&] { return RewardedReady(); }));

    // Closed early: nothing, and the button stays ready.
    button.onClick.Invoke();
    ASSERT_TRUE(Until([&] { return AdShowing(); }));
    game->Seconds(6.0);
    ASSERT_TRUE(CloseAd());
    ASSERT_TRUE(Until([&] { return RewardedReady(); }));
    EXPECT_EQ(profile.gameData.premium, premium);
    EXPECT_FALSE(engine::Device::Instance().Settings().HasKey(game::WatchAdButton::LastWatchTimeKey));
    EXPECT_TRUE(button.interactable());

    button.onClick.Invoke();
    ASSERT_TRUE(Until([&] { return AdShowing(); }));
    game->Seconds(15.5);
    ASSERT_TRUE(CloseAd());
    ASSERT_TRUE(Until([&] { return profile.gameData.premium == premium + 5; }));
    game->Frames(2);
    EXPECT_FALSE(button.interactable());
    // No clock is substituted here, so a second may tick over between the payout and the check;
    // both sides of that tick are accepted.
    EXPECT_TRUE(label.text == "01:00:00" || label.text == "00:59:59") << label.text;
    // auth and cloud are locals, while the profile and its store are reached through static
    // members. The saves therefore finish first, and the profile and the store are let go before
    // the services are destroyed at the end of the test.
    Await(profile.WaitForSaves());
    game::PlayerData::SignOut();
    game::PlayerData::UseCloudSave(nullptr);
}

TEST_F(Ads, AnAnswerThatComesAfterItsListenerIsGoneIsDropped) {
    struct Listener : platform::IAdNetworkLoadListener {
        int* calls = nullptr;
        void OnAdLoaded(const std::string&) override { ++*calls; }
        void OnAdFailedToLoad(const std::string&, platform::LoadError, const std::string&) override { ++*calls; }
    };
    network.Initialize(k_Game, false, nullptr);
    ASSERT_TRUE(Until([&] { return network.isInitialized(); }, 1000));
    int calls = 0;
    auto listener = std::make_unique<Listener>();
    listener->calls = &calls;
    network.Load(k_Rewarded, listener.get());
    listener.reset();  // its object went away with a load on its way
    ASSERT_TRUE(Until([&] { return network.isReady(k_Rewarded); }, 1000));
    // isReady shows that the load has finished; running the queue then gives its answer the chance
    // to reach the destroyed listener. Without this step the count could be 0 just because the
    // answer was still waiting.
    engine::MainThreadQueue::Instance().RunPending();
    EXPECT_EQ(calls, 0);
}

// Waiting until both units have loaded in their own format shows that they do have ads, so the
// errors come from the format asked for and not from missing fill.
TEST_F(Ads, AUnitAskedForTheOtherFullScreenFormatAnswersAnInvalidRequestAndNoAd) {
    LoadGameScene(false);
    ASSERT_TRUE(Until([&] { return RewardedReady() && InterstitialReady(); }));
    bool rewardedAnswered = false, interstitialAnswered = false;
    std::shared_ptr<platform::RewardedAd> rewarded;
    std::shared_ptr<platform::InterstitialAd> interstitial;
    platform::AdError rewardedError, interstitialError;
    sdk.LoadRewardedAd("tarnwick-interstitial", [&](std::shared_ptr<platform::RewardedAd> ad, const platform::AdError* error) {
        rewardedAnswered = true;
        rewarded = std::move(ad);
        if (error) rewardedError = *error;
    });
    sdk.LoadInterstitialAd("tarnwick-rewarded",
                           [&](std::shared_ptr<platform::InterstitialAd> ad, const platform::AdError* error) {
                               interstitialAnswered = true;
                               interstitial = std::move(ad);
                               if (error) interstitialError = *error;
                           });
    ASSERT_TRUE(Until([&] { return rewardedAnswered && interstitialAnswered; }));
    EXPECT_FALSE(rewarded);
    EXPECT_EQ(rewardedError.code, platform::AdError::k_InvalidRequest);
    EXPECT_EQ(rewardedError.message, "Ad unit tarnwick-interstitial does not serve rewarded ads.");
    EXPECT_FALSE(interstitial);
    EXPECT_EQ(interstitialError.code, platform::AdError::k_InvalidRequest);
    EXPECT_EQ(interstitialError.message, "Ad unit tarnwick-rewarded does not serve interstitial ads.");
}
