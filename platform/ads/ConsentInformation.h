#pragma once

#include <functional>
#include <string>

#include "platform/services/ServiceClient.h"

namespace platform {

enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };

const char* ToString(ConsentStatus status);

// What an information update is told about the user.
struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    std::string region;  // empty: the device's own region (ConsentInformation::DeviceRegion)
};

// Why a consent update or form did not complete.
struct FormError {
    int errorCode = 0;
    std::string message;
};

// The consent SDK. The user's consent status is kept in the device's stored settings, so a
// decision holds across launches; an information update asks the game server whether the
// region needs consent before ads and fails offline. Everything it reports arrives through
// the engine's main-thread queue. Used on the main thread.
class ConsentInformation : public ServiceClient<ConsentInformation> {
public:
    // Stored settings keys.
    static constexpr const char* k_StatusKey = "ads.consent.status";
    static constexpr const char* k_PersonalizedKey = "ads.consent.personalized";

    using ServiceClient::ServiceClient;

    ConsentStatus consentStatus() const;
    // Ads may be requested: consent was obtained, or it is not required.
    bool CanRequestAds() const;
    // Asks the server for the region's rule; `onUpdated` gets null, or the error.
    void Update(ConsentRequestParameters parameters, std::function<void(const FormError*)> onUpdated);
    // Forgets the stored decision: the status is unknown again.
    void Reset();

    // The user's choice on the consent form (the form sets it): consent obtained either way,
    // with or without ads tailored to them.
    static void RecordChoice(bool personalized);
    // Whether ad requests may be tailored to the user (their choice, and never when they were
    // tagged as under the age of consent).
    static bool PersonalizedAdsAllowed();
    // The device's region: the country of its locale ("de_DE.UTF-8" gives "DE"), empty when
    // it names none.
    static std::string DeviceRegion();

private:
    static void SetStatus(ConsentStatus status);
};

}  // namespace platform
