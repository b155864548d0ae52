#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/ads/MobileAds.h"
#include "platform/ads/RewardedAd.h"

namespace game {

// The game's ads: a banner during runs, an interstitial before a run and rewarded ads whose
// reward is a callback. What the primary SDK has not ready goes to the second network. The
// interstitial leads into the run: its close, or its failure to open, switches to "Game".
class AdsManager : public engine::Component {
public:
    static AdsManager* Instance() { return s_Instance.Get(); }

    // Banner: from the run's start until the loadout or game-over screen.
    void LoadBannerAd();
    void DestroyBannerAd();
    // Fresh ads of each kind.
    void LoadInterstitialAd();
    void LoadRewardedAd();
    // The caller does not start the run itself: the interstitial's close does.
    void ShowInterstitialAd();
    // `callback` runs once, on the main thread, only when the reward was earned.
    void ShowRewardedAd(std::function<void()> callback);

    int InterstitialAdCounter() const { return _interstitialAdCounter; }
    void SetInterstitialAdCounter(int value);

    // Unpauses the game's audio (a second after an ad closed).
    void Unmute();

    // Configuration.
    bool doneFirstTIme = true;  // (sic) the first run start of a session shows no interstitial
    std::string bannerId;
    std::string interId;
    std::string rewardedId;
    platform::MobileAds* sdk = nullptr;  // null: the process's ad SDK

    std::shared_ptr<platform::BannerView> bannerView;
    std::shared_ptr<platform::InterstitialAd> interstitialAd;
    std::shared_ptr<platform::RewardedAd> rewardedAd;

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    platform::MobileAds& Sdk() const { return sdk ? *sdk : platform::MobileAds::Instance(); }
    void SubscribeInterstitial(platform::InterstitialAd& ad);
    void SubscribeRewarded(platform::RewardedAd& ad);
    void SwitchToRun();

    static inline engine::Handle<AdsManager> s_Instance;
    int _interstitialAdCounter = 0;
};

}  // namespace game
