/*
 * Starts the ads SDK, loads full-screen ads and creates banners, with settings that they all
 * share. MobileAds keeps these in one Shared object and gives it to each ad, so a change of
 * setting also reaches ads made earlier. Requests run as coroutines: they wait for the ad server,
 * then hand the result to Deliver, which queues the callback or runs it at once.
 */
#include "platform/ads/MobileAds.h"

#include "engine/async/MainThreadQueue.h"
#include "engine/async/Task.h"
#include "platform/ads/AdServerClient.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/ConsentInformation.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/ads/RewardedAd.h"
#include "protocol/Fields.h"
#include "protocol/Routes.h"

namespace platform {

namespace fields = protocol::fields;

namespace {

// Fetches a creative for the unit and hands the caller an ad of that kind, or the error when
// the unit serves another format or nothing came.
template <typename Ad, typename Loaded>
void LoadFullScreenAd(const std::shared_ptr<MobileAds::Shared>& sharedState, const std::string& adUnitId,
                      const char* format, Loaded callback) {
    engine::FireAndForget([](const std::shared_ptr<MobileAds::Shared>& sharedState, std::string unit,
                             std::string format, Loaded done) -> engine::Task<void> {
        // A copy taken before the first wait: it keeps the shared state alive until the answer is
        // delivered, even if the MobileAds object is gone by then. The parameter is only a
        // reference and could not do that.
        std::shared_ptr<MobileAds::Shared> shared = sharedState;
        AdServerClient::CreativeAnswer answer =
            co_await AdServerClient::FetchCreative(*shared->services, shared->CreativeTarget(unit));
        // A unit that serves "rewarded" creatives but is loaded as "interstitial" ends here: the
        // creative is dropped, so the caller gets an error and no ad.
        if (answer.creative && answer.creative->format != format) {
            answer.error = {AdError::k_InvalidRequest, "Ad unit " + unit + " does not serve " + format + " ads."};
            answer.creative.reset();
        }
        std::shared_ptr<Ad> ad;
        if (answer.creative) ad = std::make_shared<Ad>(shared, unit, std::move(*answer.creative));
        // The callback gets either an ad or an error, never both. The error lives in this closure
        // and must be copied to be kept; the ad lives on only if the callback keeps its
        // shared_ptr.
        shared->Deliver([done = std::move(done), ad = std::move(ad), error = std::move(answer.error)] {
            if (done) done(ad, ad ? nullptr : &error);
        });
    }(sharedState, adUnitId, format, std::move(callback)));
}

}  // namespace

const char* ToString(AdapterState state) { return state == AdapterState::Ready ? "Ready" : "NotReady"; }

MobileAds::MobileAds(PlatformServices& services) : ServiceClient(services), m_Shared(std::make_shared<Shared>()) {
    // A plain pointer without ownership: the services must outlive the requests that use the
    // shared state.
    m_Shared->services = &services;
}

void MobileAds::Shared::Deliver(std::function<void()> event) const {
    // Read at each delivery, so a change applies from the next event on. When it is off, the
    // handler runs inside the code that raised the event, which must have its state in order by
    // then.
    if (eventsOnMainThread)
        engine::MainThreadQueue::Instance().Post(std::move(event));
    else
        event();
}

std::string MobileAds::Shared::CreativeTarget(const std::string& adUnitId) const {
    // Built anew for each request, so the test mode and consent choice of that moment count.
    return protocol::routes::AdUnitCreative(HttpClient::Encode(adUnitId)) +
           AdServerClient::CreativeQuery(test, ConsentInformation::PersonalizedAdsAllowed());
}

void MobileAds::Initialize(std::function<void(const InitializationStatus*)> onComplete) {
    engine::FireAndForget([](const std::shared_ptr<Shared>& sharedState,
                             std::function<void(const InitializationStatus*)> done) -> engine::Task<void> {
        std::shared_ptr<Shared> shared = sharedState;
        // 1 while the server is asked, 2 after a usable answer, 0 after a failure. isInitialized
        // accepts only 2, so a repeated call makes it false until the new answer is in.
        shared->initialization = 1;
        AdServerClient::JsonAnswer answer =
            co_await AdServerClient::Get(*shared->services, protocol::routes::k_AdsStatus);
        std::optional<InitializationStatus> status;
        if (answer.body && answer.body->contains(fields::k_Adapters) && answer.body->at(fields::k_Adapters).is_object()) {
            status.emplace();
            for (const auto& [name, state] : answer.body->at(fields::k_Adapters).items()) {
                AdapterStatus adapter;
                // Just the exact text "Ready" counts. "Timeout" gives NotReady with "Timeout" as
                // description, and a value that is not text gives NotReady with an empty one.
                adapter.initializationState =
                    state.is_string() && state.get<std::string>() == "Ready" ? AdapterState::Ready : AdapterState::NotReady;
                adapter.description = state.is_string() ? state.get<std::string>() : std::string();
                status->adapterStatusMap.emplace_back(name, adapter);
            }
        }
        // Set before Deliver, so the callback already sees the new isInitialized, and before
        // status is moved into the closure.
        shared->initialization = status ? 2 : 0;
        shared->Deliver([done = std::move(done), status = std::move(status)] {
            if (done) done(status ? &*status : nullptr);
        });
    }(m_Shared, std::move(onComplete)));
}

bool MobileAds::isInitialized() const { return m_Shared->initialization == 2; }

void MobileAds::SetEventsOnMainThread(bool onMainThread) { m_Shared->eventsOnMainThread = onMainThread; }

bool MobileAds::eventsOnMainThread() const { return m_Shared->eventsOnMainThread; }

void MobileAds::SetiOSAppPauseOnBackground(bool pause) { m_Shared->iOSPause = pause; }

bool MobileAds::iOSAppPauseOnBackground() const { return m_Shared->iOSPause; }

// Goes into the next request; a creative that is already loaded keeps its own test mark.
void MobileAds::SetTestMode(bool test) { m_Shared->test = test; }

void MobileAds::LoadInterstitialAd(const std::string& adUnitId, InterstitialLoaded callback) {
    // The ad type and the format word must match, because the word is what the creative is checked
    // against.
    LoadFullScreenAd<InterstitialAd>(m_Shared, adUnitId, "interstitial", std::move(callback));
}

void MobileAds::LoadRewardedAd(const std::string& adUnitId, RewardedLoaded callback) {
    LoadFullScreenAd<RewardedAd>(m_Shared, adUnitId, "rewarded", std::move(callback));
}

std::shared_ptr<BannerView> MobileAds::CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position) {
    // Made as a shared_ptr because BannerView derives from enable_shared_from_this; the caller
    // holds the only reference returned here.
    return std::make_shared<BannerView>(m_Shared, adUnitId, size, position);
}

}  // namespace platform
