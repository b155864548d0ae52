#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "platform/ads/ConsentInformation.h"
#include "platform/ads/MobileAds.h"

namespace game {

// The first scene's start-up: gathers the user's ad consent (with the form where the region
// needs one), then loads the next scene, and starts the ad SDK once consent allows ads. The
// SDK is started at most once per process.
class AdConsentController : public engine::Component {
public:
    // Whether ads may be requested: consent obtained, or not required.
    bool CanRequestAds() const;
    // Updates the consent information and shows the form when required; `onComplete` gets
    // null on success, else the error's message.
    void GatherConsent(std::function<void(const std::string* error)> onComplete);
    // Forgets the stored consent (bound to a settings control where a screen has one).
    void ResetConsentInformation();

    // The ad SDK's start: none yet (empty), under way (false) or done (true).
    static inline std::optional<bool> _isInitialized;

    // Configuration.
    int nextSceneBuildIndex = 2;
    std::string consentRegion;  // empty: the device's own region
    platform::ConsentInformation* consent = nullptr;  // null: the process's consent SDK
    platform::MobileAds* sdk = nullptr;               // null: the process's ad SDK

protected:
    void OnStart() override;

private:
    platform::ConsentInformation& Consent() const {
        return consent ? *consent : platform::ConsentInformation::Instance();
    }
    platform::MobileAds& Sdk() const { return sdk ? *sdk : platform::MobileAds::Instance(); }
    void InitializeAdsConsent();
    void OnConsentGathered(const std::string* error);
    void InitializeAds();
};

}  // namespace game
