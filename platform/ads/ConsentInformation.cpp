/*
 * Keeps the consent decision in the device settings and derives from it what ads may do. Update
 * asks the server for the region's rule and moves the status, RecordChoice stores the user's
 * answer, and Reset clears both. CanRequestAds reads the status alone, while
 * PersonalizedAdsAllowed reads the choice and the under-age flag, so the two answers are
 * independent. The settings are the only state, which is why several methods can be static.
 */
#include "platform/ads/ConsentInformation.h"

#include <cctype>
#include <cstdlib>

#include "engine/async/MainThreadQueue.h"
#include "engine/async/Task.h"
#include "engine/device/Device.h"
#include "platform/ads/AdServerClient.h"
#include "protocol/Fields.h"
#include "protocol/Routes.h"

namespace platform {

namespace fields = protocol::fields;

namespace {

constexpr const char* k_UnderAgeKey = "ads.consent.underAge";

// The error travels inside the closure, so the pointer given to the callback is good only during
// that call.
void Post(std::function<void(const FormError*)> callback, std::optional<FormError> error) {
    engine::MainThreadQueue::Instance().Post([callback = std::move(callback), error = std::move(error)] {
        if (callback) callback(error ? &*error : nullptr);
    });
}

}  // namespace

const char* ToString(ConsentStatus status) {
    switch (status) {
        case ConsentStatus::NotRequired: return "NotRequired";
        case ConsentStatus::Required: return "Required";
        case ConsentStatus::Obtained: return "Obtained";
        // Unknown leaves the switch and shares the last return with values outside the enum.
        case ConsentStatus::Unknown: break;
    }
    return "Unknown";
}

ConsentStatus ConsentInformation::consentStatus() const {
    const int stored = engine::Device::Instance().Settings().GetInt(k_StatusKey, 0);
    // The stored number is checked before the cast: 2 gives Required, while 7 or -1 gives Unknown,
    // so a bad value does not open the way to ad requests.
    return stored >= 0 && stored <= 3 ? static_cast<ConsentStatus>(stored) : ConsentStatus::Unknown;
}

bool ConsentInformation::CanRequestAds() const {
    const ConsentStatus status = consentStatus();
    return status == ConsentStatus::Obtained || status == ConsentStatus::NotRequired;
}

void ConsentInformation::SetStatus(ConsentStatus status) {
    auto& settings = engine::Device::Instance().Settings();
    settings.SetInt(k_StatusKey, static_cast<int>(status));
    settings.Save();
}

void ConsentInformation::Update(ConsentRequestParameters parameters, std::function<void(const FormError*)> onUpdated) {
    auto& settings = engine::Device::Instance().Settings();
    // Stored before the request goes out, so the flag counts for PersonalizedAdsAllowed even when
    // the server cannot be reached.
    settings.SetString(k_UnderAgeKey, parameters.tagForUnderAgeOfConsent ? "true" : "false");
    std::string region = parameters.region.empty() ? DeviceRegion() : parameters.region;
    std::string target = std::string(protocol::routes::k_ConsentRegion) + "?" + fields::k_Region + "=" +
                         HttpClient::Encode(region);
    // The lambda captures nothing, since the closure is gone after this statement while the
    // coroutine may still wait. Strings and callback are passed by value and live in the
    // coroutine's frame; the services are a reference and must outlive the request.
    engine::FireAndForget([](PlatformServices& services, std::string request,
                             std::function<void(const FormError*)> done) -> engine::Task<void> {
        AdServerClient::JsonAnswer answer = co_await AdServerClient::Get(services, std::move(request));
        // Without a boolean answer the stored status stays as it was, and only the error is
        // reported.
        if (!answer.body || !answer.body->contains(fields::k_ConsentRequired) ||
            !answer.body->at(fields::k_ConsentRequired).is_boolean()) {
            std::string message = answer.body ? "The consent answer cannot be read." : answer.error.message;
            Post(std::move(done), FormError{answer.error.code, std::move(message)});
            co_return;
        }
        const bool required = answer.body->at(fields::k_ConsentRequired).get<bool>();
        // Read after the wait, so a choice made on the form meanwhile counts. With consent
        // required, a stored 3 (Obtained) stays and a 0 becomes 2; with none required, even a 3
        // becomes 1.
        const int stored = engine::Device::Instance().Settings().GetInt(k_StatusKey, 0);
        // A decision the user made stands; a region that needs none needs none.
        if (!required)
            SetStatus(ConsentStatus::NotRequired);
        else if (stored != static_cast<int>(ConsentStatus::Obtained))
            SetStatus(ConsentStatus::Required);
        Post(std::move(done), std::nullopt);
    }(m_Services, std::move(target), std::move(onUpdated)));
}

void ConsentInformation::Reset() {
    auto& settings = engine::Device::Instance().Settings();
    settings.DeleteKey(k_StatusKey);
    settings.DeleteKey(k_PersonalizedKey);
    settings.DeleteKey(k_UnderAgeKey);
    settings.Save();
}

void ConsentInformation::RecordChoice(bool personalized) {
    auto& settings = engine::Device::Instance().Settings();
    // Written before SetStatus, whose Save then covers both the choice and the status.
    settings.SetString(k_PersonalizedKey, personalized ? "true" : "false");
    SetStatus(ConsentStatus::Obtained);
}

bool ConsentInformation::PersonalizedAdsAllowed() {
    auto& settings = engine::Device::Instance().Settings();
    // Just the exact words written by RecordChoice and Update forbid tailoring; other values allow
    // it.
    return settings.GetString(k_PersonalizedKey) != "false" && settings.GetString(k_UnderAgeKey) != "true";
}

std::string ConsentInformation::DeviceRegion() {
    // The first variable that is set and not empty decides, even when it names no territory:
    // LC_ALL=C gives an empty region although LANG says de_DE.UTF-8.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        std::string locale = value;
        // language[_TERRITORY][.codeset][@modifier]
        const size_t underscore = locale.find('_');
        if (underscore == std::string::npos) return {};
        std::string region;
        // Takes letters up to the first other character: "de_de.UTF-8" gives "DE", and "es_419"
        // gives nothing. The casts matter because isalpha and toupper are undefined for negative
        // char values.
        for (size_t i = underscore + 1; i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])); ++i)
            region += static_cast<char>(std::toupper(static_cast<unsigned char>(locale[i])));
        return region;
    }
    return {};
}

}  // namespace platform
