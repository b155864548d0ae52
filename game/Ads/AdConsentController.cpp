/*
 * Starts the consent flow and the ad SDK. OnStart sets the SDK's options, starts it at once if
 * stored consent allows, then gathers consent; the result comes back to OnConsentGathered, which
 * loads the next scene and tries the SDK's start again. Both tries go through InitializeAds, where
 * the static _isInitialized lets one through at a time.
 */
#include "game/Ads/AdConsentController.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "platform/ads/ConsentForm.h"

namespace game {

bool AdConsentController::CanRequestAds() const { return Consent().CanRequestAds(); }

void AdConsentController::OnStart() {
    Sdk().SetiOSAppPauseOnBackground(true);
    Sdk().SetEventsOnMainThread(true);
    // A decision from an earlier launch lets the SDK start before the update answers.
    if (CanRequestAds()) InitializeAds();
    InitializeAdsConsent();
}

void AdConsentController::InitializeAdsConsent() {
    engine::Handle<AdConsentController> self = this;
    GatherConsent([self](const std::string* error) {
        if (AdConsentController* controller = self.Get()) controller->OnConsentGathered(error);
    });
}

void AdConsentController::GatherConsent(std::function<void(const std::string* error)> onComplete) {
    engine::Log::Info("Gathering consent.");
    platform::ConsentRequestParameters parameters;
    parameters.tagForUnderAgeOfConsent = false;
    parameters.region = consentRegion;
    platform::ConsentInformation* information = &Consent();
    engine::Handle<AdConsentController> self = this;
    // The handler keeps a plain pointer to the consent information, which must therefore outlive
    // the request. If the controller is gone when the update answers, the chain ends here and
    // onComplete is not called.
    information->Update(parameters, [self, information, onComplete = std::move(onComplete)](const platform::FormError* updateError) {
        if (!self.Get()) return;
        if (updateError) {
            // The message belongs to the SDK's error object, so a receiver that wants it after the
            // call must copy it.
            if (onComplete) onComplete(&updateError->message);
            return;
        }
        if (!information->CanRequestAds()) {
            platform::ConsentForm::LoadAndShowConsentFormIfRequired(
                *information, [onComplete](const platform::FormError* formError) {
                    if (!onComplete) return;
                    if (formError)
                        onComplete(&formError->message);
                    else
                        onComplete(nullptr);
                });
            return;
        }
        if (onComplete) onComplete(nullptr);
    });
}

void AdConsentController::OnConsentGathered(const std::string* error) {
    if (error)
        engine::Log::Error("Failed to gather consent with error: " + *error);
    else
        engine::Log::Info(std::string("Ad SDK consent updated: ") + platform::ToString(Consent().consentStatus()));
    // The game goes on whether or not consent was gathered.
    world().LoadScene(nextSceneBuildIndex);
    if (CanRequestAds()) InitializeAds();
}

void AdConsentController::InitializeAds() {
    // Tests for a value, not for true: false means a start is under way and must block a second
    // one as well.
    if (_isInitialized.has_value()) return;
    _isInitialized = false;
    engine::Log::Info("Initializing the ad SDK.");
    // Captures nothing and writes static state alone, so the answer may arrive after the
    // controller has gone with its scene.
    Sdk().Initialize([](const platform::InitializationStatus* status) {
        if (!status) {
            engine::Log::Error("The ad SDK failed to initialize.");
            // Emptied again, or the check at the top would refuse every later try.
            _isInitialized.reset();
            return;
        }
        for (const auto& [name, adapter] : status->adapterStatusMap)
            engine::Log::Info("Adapter " + name + " is " + platform::ToString(adapter.initializationState));
        engine::Log::Info("The ad SDK initialization is complete.");
        _isInitialized = true;
    });
}

void AdConsentController::ResetConsentInformation() { Consent().Reset(); }

}  // namespace game
