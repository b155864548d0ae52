/*
 * Presses Start on the real start screen and follows each way the press can go: no network, a
 * permission document that can't be fetched, a retry from the no-internet panel, and a successful
 * fetch that leads to the game scene. StartFixture supplies the device, the server and the
 * headless game, and each test calls Launch before it touches the menu. Network state and document
 * address are changed after Launch, so they affect the press and not the start-up. The last test
 * calls StartButton directly, to check that a new profile's first start is reported once.
 */
#include "StartFixture.h"

#include "engine/core/World.h"
#include "game/Remote/RemotePermissionManager.h"
#include "game/Start/StartButton.h"
#include "platform/services/AnalyticsService.h"

using namespace start_test;

namespace {

struct StartButtonScreen : StartFixture {
    // Loads of each kind that have ended, with an ad or without one.
    size_t AdLoads(const std::string& kind) {
        size_t count = 0;
        // Searching backwards from position 0 matches only at the start of a line. The
        // alternatives are joined by "or", so a line adds at most one, and failed loads count like
        // successful ones: the tests don't depend on an ad being served.
        for (const auto& line : game->log().Lines())
            count += line.text.rfind(kind + " ad loaded", 0) == 0 || line.text.rfind(kind + " failed to load", 0) == 0 ||
                     line.text.rfind(kind + " ad failed to load", 0) == 0;
        return count;
    }
    // Start, pressed from under the sign-in panel: it waits for neither the sign-in nor the profile.
    void PressStart() { ASSERT_TRUE(Menu().startButton->Click()); }
    bool StartEnabled() { return Menu().startButton->interactable(); }
    bool NoInternetShown() { return Menu().noInternetPanel->activeSelf(); }
    // The ads client, as the first scene leaves it for the session.
    game::AdsManager& AddAds() {
        engine::GameObject& object = game->world().CreateObject("Ads");
        // The press replaces the start scene with Main, and the loads it asked for may end after
        // that, so the client has to outlive the switch.
        game->world().DontDestroyOnLoad(object);
        auto& ads = object.AddComponent<game::AdsManager>();
        ads.bannerId = "start-banner";
        ads.interId = "start-interstitial";
        ads.rewardedId = "start-rewarded";
        return ads;
    }
};

}  // namespace

TEST_F(StartButtonScreen, OfflineStartShowsTheNoInternetPanelAndLeavesTheButtonAlone) {
    Launch();
    // The label is taken after Launch and compared later, so the test holds whatever text the
    // start-up has put there.
    const std::string before = StartLabel();
    engine::Device::Instance().Network().SetOverride(false);
    PressStart();
    game->Frames(2);
    EXPECT_TRUE(NoInternetShown());
    EXPECT_EQ(StartLabel(), before);
    EXPECT_TRUE(StartEnabled());
    EXPECT_EQ(Scene(), "Start");
}

TEST_F(StartButtonScreen, AnUnreachableServerLeavesLoadingAndTryAgainIsTheWayOn) {
    Launch();
    game::RemotePermissionManager::Instance()->SetDatabaseUrl("http://127.0.0.1:1/permissionData.json");  // nothing listens there
    // The device still counts as online, so unlike the offline case the press gets as far as the
    // loading label before the fetch fails.
    PressStart();
    EXPECT_EQ(StartLabel(), game::MenuHandler::k_Loading);
    EXPECT_FALSE(StartEnabled());
    ASSERT_TRUE(Until([&] { return NoInternetShown(); }));
    // A few more frames show that the button stays disabled once the panel is up, rather than
    // coming back late.
    game->Frames(5);
    EXPECT_EQ(StartLabel(), game::MenuHandler::k_Loading);
    EXPECT_FALSE(StartEnabled());
    EXPECT_EQ(Scene(), "Start");
}

TEST_F(StartButtonScreen, TryAgainLoadsTheScreenAnewWhileItsCheckEndsWithoutTouchingTheOldOne) {
    Launch();
    ASSERT_TRUE(Until([&] { return PanelShown(); }));
    engine::Device::Instance().Network().SetOverride(false);
    PressStart();
    ASSERT_TRUE(NoInternetShown());
    // A handle turns false once its object is destroyed, which a plain reference could not show
    // after the reload.
    engine::Handle<game::MenuHandler> old(&Menu());
    engine::Device::Instance().Network().SetOverride(true);
    // The check of Try again is still waiting for the document when the screen is replaced.
    game::RemotePermissionManager::Instance()->SetDatabaseUrl("http://127.0.0.1:1/permissionData.json");
    ASSERT_TRUE(game->ClickButton("StartCanvas/NoInternet/Card/TryAgain"));
    game->Frames(1);
    ASSERT_NE(game::MenuHandler::Instance(), nullptr);
    EXPECT_FALSE(old) << "the old screen is gone";
    EXPECT_FALSE(NoInternetShown()) << "the new screen hides the panel again";
    ASSERT_TRUE(Until([&] { return PanelShown(); })) << "and runs the start-up again";
    // The old check's answer arrives for a screen that is gone.
    for (int i = 0; i < 200; ++i) {
        // Each round waits up to 5 ms for a queued answer and then runs a frame, so the late
        // answer gets about a second to arrive. If it reached the new screen, the panel would show
        // again.
        engine::MainThreadQueue::Instance().WaitAndRun(std::chrono::milliseconds(5));
        game->Frames(1);
    }
    EXPECT_FALSE(NoInternetShown());
    EXPECT_TRUE(StartEnabled());
    EXPECT_EQ(Scene(), "Start");
}

TEST_F(StartButtonScreen, ADocumentFetchedAsksForBothAdsAndLoadsTheGame) {
    Launch();
    AddAds();
    game->Frames(1);
    // The ads client asked for one of each as it started; Start asks again.
    ASSERT_TRUE(Until([&] { return AdLoads("Interstitial") == 1 && AdLoads("Rewarded") == 1; }));
    PressStart();
    ASSERT_TRUE(Until([&] { return Scene() == "Main"; }));
    EXPECT_TRUE(Until([&] { return AdLoads("Interstitial") == 2 && AdLoads("Rewarded") == 2; }));
}

TEST_F(StartButtonScreen, TheFirstPressOfStartOnANewProfileIsReportedOnce) {
    Launch();
    Press("Signup", "first_press", "Secret.Pass1");
    ASSERT_TRUE(Loaded());
    game::GameData& profile = game::PlayerData::instance()->gameData;
    ASSERT_EQ(profile.ftueLevel, 0);
    auto& button = game->world().CreateObject("StartGameButton").AddComponent<game::StartButton>();
    platform::AnalyticsService& analytics = platform::AnalyticsService::Instance();
    // Signing up may already have queued events, so the press is measured against this count and
    // not against zero.
    const size_t events = analytics.pendingCount();
    button.StartGame();
    EXPECT_EQ(game::PlayerData::instance()->gameData.ftueLevel, 1);
    EXPECT_EQ(analytics.pendingCount(), events + 1);
    // The level is now 1 and no longer 0, so a second press neither raises it nor queues another
    // event.
    button.StartGame();
    EXPECT_EQ(game::PlayerData::instance()->gameData.ftueLevel, 1);
    EXPECT_EQ(analytics.pendingCount(), events + 1);
}
