#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ads/AdError.h"
#include "platform/services/ServiceClient.h"

namespace platform {

class InterstitialAd;
class RewardedAd;
class BannerView;

// What an impression earned, in millionths of the currency.
struct AdValue {
    std::int64_t value = 0;
    std::string currencyCode;
};

// What a rewarded ad gives when it has been watched to the end.
struct Reward {
    std::string type;
    double amount = 0.0;
};

// Which ad answered a load.
struct ResponseInfo {
    std::string adUnitId;
    std::string creativeId;
    std::string ToString() const { return "{ adUnit: " + adUnitId + ", creative: " + creativeId + " }"; }
};

enum class AdapterState { NotReady, Ready };

struct AdapterStatus {
    AdapterState initializationState = AdapterState::NotReady;
    std::string description;
};

// The SDK's adapters after its start, in the order the server named them.
struct InitializationStatus {
    std::vector<std::pair<std::string, AdapterStatus>> adapterStatusMap;
};

const char* ToString(AdapterState state);

enum class AdSize { Banner };  // the standard 320 x 50 strip
enum class AdPosition { Bottom, Top };

// The primary ads SDK: house ads from the game server. Loads ask the server for a creative
// of an ad unit and fail offline, on a refusal and when the server has no fill; a loaded
// full-screen ad draws itself over the game when shown. Every ad event goes through the
// engine's main-thread queue once SetEventsOnMainThread(true) is set (and so never runs
// inside the call that caused it); before that it is raised where it happens. Used on the
// main thread.
class MobileAds : public ServiceClient<MobileAds> {
public:
    explicit MobileAds(PlatformServices& services);

    // Start-up. `onComplete` gets the adapters' states, or null when the start failed
    // (offline, or the server refused); a later call may try again.
    void Initialize(std::function<void(const InitializationStatus*)> onComplete);
    bool isInitialized() const;

    void SetEventsOnMainThread(bool onMainThread);
    bool eventsOnMainThread() const;
    // Whether the game pauses while an ad is in the foreground on iOS; kept for that platform.
    void SetiOSAppPauseOnBackground(bool pause);
    bool iOSAppPauseOnBackground() const;
    // Test mode: the server marks its creatives as test ads, which earn nothing.
    void SetTestMode(bool test);

    // Loads a full-screen ad of the unit; the callback gets the ad, or null and why not.
    using InterstitialLoaded = std::function<void(std::shared_ptr<InterstitialAd>, const AdError*)>;
    using RewardedLoaded = std::function<void(std::shared_ptr<RewardedAd>, const AdError*)>;
    void LoadInterstitialAd(const std::string& adUnitId, InterstitialLoaded callback);
    void LoadRewardedAd(const std::string& adUnitId, RewardedLoaded callback);
    // A banner of the unit, not loaded yet.
    std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position);

    // Shared with ads and with loads in flight, so that they may outlive this object.
    struct Shared {
        PlatformServices* services = nullptr;
        bool eventsOnMainThread = false;
        bool iOSPause = false;
        bool test = false;
        int initialization = 0;  // 0 none, 1 under way, 2 done
        // Raises an event as the SDK is set to.
        void Deliver(std::function<void()> event) const;
        std::string CreativeTarget(const std::string& adUnitId) const;
    };

private:
    std::shared_ptr<Shared> m_Shared;
};

}  // namespace platform
