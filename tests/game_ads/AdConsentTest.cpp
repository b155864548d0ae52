/*
 * Runs the consent step of the first scene against the loopback server, from the region and any
 * stored decision to the next scene and the start of the ad SDK. Each test prepares the stored
 * choice or the network, calls StartFirstScene, then steps frames with Until, since answers arrive
 * in real time. Progress is read from the active scene's name, the game's log and the static
 * _isInitialized flag, which is absent when no start is under way or done and true once one has
 * succeeded.
 */
#include "AdsFixture.h"

#include "platform/ads/ConsentForm.h"

using namespace ads_test;

namespace {

struct Consent : AdsFixture {
    game::AdConsentController* controller = nullptr;

    // The first scene, with two more behind it; consent leads to build index 2.
    void StartFirstScene(const std::string& region) {
        // The scenes behind the first stay empty, so reaching "Next" rather than "Main" shows that
        // index 2 was loaded.
        auto empty = [](engine::Scene&) {};
        game->SetBuildList({{"Consent",
                             [this, region](engine::Scene& scene) {
                                 controller = &scene.world().CreateObject("AdConsent").AddComponent<game::AdConsentController>();
                                 controller->consent = &consent;
                                 controller->sdk = &sdk;
                                 // The region is captured by value, so the scene builder does not
                                 // depend on the caller's string still existing when it runs.
                                 controller->consentRegion = region;
                             }},
                            {"Main", empty},
                            {"Next", empty}});
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(game->LoadScene("Consent"));
    }
    bool NextSceneLoaded() { return game->world().activeScene().name() == "Next"; }
    // Counts the log lines that match the start message exactly, so changing that wording in the
    // controller would make the count 0.
    size_t SdkStarts() {
        size_t starts = 0;
        for (const auto& line : game->log().Lines()) starts += line.text == "Initializing the ad SDK." ? 1 : 0;
        return starts;
    }
};

}  // namespace

TEST_F(Consent, ARegionWithoutTheRuleNeedsNoFormLoadsTheNextSceneAndStartsTheSdk) {
    StartFirstScene("US");
    ASSERT_TRUE(Until([&] { return NextSceneLoaded(); }));
    EXPECT_EQ(game->Find(platform::ConsentForm::k_ObjectName), nullptr);
    EXPECT_EQ(consent.consentStatus(), platform::ConsentStatus::NotRequired);
    // Comparing an empty optional with true gives false, so this waits through both the absent and
    // the unfinished state.
    ASSERT_TRUE(Until([&] { return game::AdConsentController::_isInitialized == true; }));
    EXPECT_TRUE(game->log().Contains("Adapter HouseAds is Ready"));
    EXPECT_EQ(SdkStarts(), 1u);
}

TEST_F(Consent, ARegionThatNeedsConsentShowsTheFormAndEitherAnswerLetsAdsStart) {
    for (const char* answer : {"Decline", "Accept"}) {
        SCOPED_TRACE(answer);
        consent.Reset();
        // The flag is static and outlives the scene, so the first answer's true would otherwise
        // satisfy the second pass at once.
        game::AdConsentController::_isInitialized.reset();
        // The region is in lower case here and must still count as one that needs consent.
        StartFirstScene("de");
        ASSERT_TRUE(Until([&] { return game->Find("ConsentForm/Card/Accept") != nullptr; }));
        EXPECT_EQ(consent.consentStatus(), platform::ConsentStatus::Required);
        game->Seconds(1.0);
        EXPECT_FALSE(NextSceneLoaded()) << "the form waits for an answer";
        EXPECT_FALSE(game::AdConsentController::_isInitialized.has_value());
        ASSERT_TRUE(game->ClickButton(std::string("ConsentForm/Card/") + answer));
        ASSERT_TRUE(Until([&] { return NextSceneLoaded(); }));
        EXPECT_EQ(consent.consentStatus(), platform::ConsentStatus::Obtained);
        // Both answers end as Obtained; only Accept permits personalized ads.
        EXPECT_EQ(platform::ConsentInformation::PersonalizedAdsAllowed(), std::string(answer) == "Accept");
        EXPECT_TRUE(Until([&] { return game::AdConsentController::_isInitialized == true; }));
        EXPECT_EQ(game->Find("ConsentForm/Card"), nullptr);
    }
}

TEST_F(Consent, ConsentGivenAtAnEarlierLaunchStartsTheSdkAtOnceAndOnlyOnce) {
    platform::ConsentInformation::RecordChoice(true);
    engine::Device::Instance().Configure(deviceFolder.Path());  // the next launch reads it from the device
    StartFirstScene("DE");
    // Exactly one frame, not Until, because the point is that the stored decision does not wait
    // for the server.
    game->Frames(1);
    EXPECT_TRUE(game::AdConsentController::_isInitialized.has_value()) << "started before the update answers";
    ASSERT_TRUE(Until([&] { return NextSceneLoaded(); }));
    EXPECT_EQ(game->Find(platform::ConsentForm::k_ObjectName), nullptr) << "the decision stands";
    ASSERT_TRUE(Until([&] { return game::AdConsentController::_isInitialized == true; }));
    // The extra frames give a second start the chance to show up in the log before the count is
    // taken.
    game->Frames(5);
    EXPECT_EQ(SdkStarts(), 1u);
}

TEST_F(Consent, OfflineTheErrorIsLoggedTheGameGoesOnAndTheSdkStaysStopped) {
    // The fixture has already initialized the services online; only what follows sees the network
    // as down. No choice is stored, so nothing permits the SDK to start.
    engine::Device::Instance().Network().SetOverride(false);
    StartFirstScene("DE");
    ASSERT_TRUE(Until([&] { return NextSceneLoaded(); }));
    EXPECT_TRUE(game->log().Contains(engine::LogLevel::Error, "Failed to gather consent with error: Network error"));
    EXPECT_FALSE(game::AdConsentController::_isInitialized.has_value());
    EXPECT_EQ(SdkStarts(), 0u);
}

TEST_F(Consent, AFailedSdkStartMayBeTriedAgainAndResetForgetsTheDecision) {
    platform::ConsentInformation::RecordChoice(true);
    engine::Device::Instance().Network().SetOverride(false);
    StartFirstScene("DE");
    ASSERT_TRUE(Until([&] { return NextSceneLoaded(); }));
    // The stored decision starts the SDK at once, and the consent error lets it try again if
    // that start has failed by then; each failure leaves the flag absent for the next.
    ASSERT_TRUE(Until([&] {
        return game->log().Contains(engine::LogLevel::Error, "The ad SDK failed to initialize.") &&
               !game::AdConsentController::_isInitialized.has_value();
    }));
    // Further frames show that the flag stays absent and that failed starts do not repeat without
    // end.
    game->Frames(5);
    EXPECT_FALSE(game::AdConsentController::_isInitialized.has_value());
    EXPECT_GE(SdkStarts(), 1u);
    EXPECT_LE(SdkStarts(), 2u);

    // The choice recorded above was an acceptance, so CanRequestAds turning false shows that the
    // stored decision itself is gone.
    consent.Reset();
    EXPECT_EQ(consent.consentStatus(), platform::ConsentStatus::Unknown);
    EXPECT_FALSE(consent.CanRequestAds());
}
