/*
 * Keeps one banner, one interstitial and one rewarded ad of the primary SDK, and passes a show to
 * ADManager when the full-screen ad asked for is not ready. Each load drops the ad in hand, asks
 * for a new one and subscribes its events when it arrives. Those events drive the game: an
 * impression stops time, and a close or failure sets it going again. SDK handlers hold a handle or
 * weak pointer rather than the object itself, since they can run after it is gone.
 */
#include "game/Ads/AdsManager.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "game/Ads/ADManager.h"
#include "game/GameManager/GameManager.h"
#include "platform/ads/FullScreenAd.h"

namespace game {

namespace {

std::string Paid(const char* what, const platform::AdValue& value) {
    return std::string(what) + " paid " + std::to_string(value.value) + " " + value.currencyCode + ".";
}

// What every full-screen ad does alike up to its close: its earnings, clicks and opening go to
// the log, and its impression stands the game still behind it.
void SubscribeCommonAdEvents(platform::FullScreenAd& ad, const std::string& what) {
    // The handlers take their own copy of `what`, because the string passed in is a temporary that
    // ends with the subscribing call.
    ad.OnAdPaid.Add([what](const platform::AdValue& value) { engine::Log::Info(Paid(what.c_str(), value)); });
    ad.OnAdImpressionRecorded.Add([what] {
        // Nothing in this helper undoes the stop. Whoever subscribes an ad through it must set the
        // scale back to 1 on both close and failure, as SubscribeInterstitial and
        // SubscribeRewarded do, or the game stays frozen.
        engine::Time::SetTimeScale(0.0f);
        engine::Log::Info(what + " recorded an impression.");
    });
    ad.OnAdClicked.Add([what] { engine::Log::Info(what + " was clicked."); });
    ad.OnAdFullScreenContentOpened.Add([what] { engine::Log::Info(what + " full screen content opened."); });
}

}  // namespace

void AdsManager::OnCreate() {
    // The first manager stays the instance; a later one, such as a scene's own copy, removes
    // itself and leaves s_Instance alone.
    if (AdsManager* other = s_Instance.Get(); other && other != this) {
        world().Destroy(*this);
        return;
    }
    s_Instance = this;
}

void AdsManager::OnStart() {
    // A duplicate that OnCreate has marked destroyed must not load ads of its own.
    if (isDestroyed()) return;
    // The ad handlers change the time scale, the manager's members and the game state without
    // locks, so they have to run on the main thread.
    Sdk().SetEventsOnMainThread(true);
    LoadInterstitialAd();
    LoadRewardedAd();
}

void AdsManager::SetInterstitialAdCounter(int value) {
    _interstitialAdCounter = value;
    engine::Log::Info(std::to_string(value));
}

void AdsManager::Unmute() { engine::AudioListener::SetPause(false); }

void AdsManager::SwitchToRun() {
    // Without a GameManager in the world there is no run to switch to, and the call does nothing.
    if (GameManager* manager = GameManager::instance()) manager->SwitchState(GameManager::k_RunStateName);
}

// Banner

void AdsManager::LoadBannerAd() {
    DestroyBannerAd();
    bannerView = Sdk().CreateBannerView(bannerId, platform::AdSize::Banner, platform::AdPosition::Bottom);
    platform::BannerView& banner = *bannerView;
    // The view holds this handler, so a shared pointer in it would keep the view alive through
    // itself. The weak one gives null once the view is gone, and the log line then has an empty
    // response.
    std::weak_ptr<platform::BannerView> weak = bannerView;
    banner.OnBannerAdLoaded.Add([weak] {
        auto view = weak.lock();
        const std::string response = view && view->GetResponseInfo() ? view->GetResponseInfo()->ToString() : "";
        engine::Log::Info("Banner view loaded an ad with response : " + response);
    });
    banner.OnBannerAdLoadFailed.Add([](const platform::AdError& error) {
        engine::Log::Error("Banner view failed to load an ad with error : " + error.GetMessage());
    });
    banner.OnAdPaid.Add([](const platform::AdValue& value) { engine::Log::Info(Paid("Banner view", value)); });
    banner.OnAdImpressionRecorded.Add([] { engine::Log::Info("Banner view recorded an impression."); });
    banner.OnAdClicked.Add([] { engine::Log::Info("Banner view was clicked."); });
    banner.OnAdFullScreenContentOpened.Add([] { engine::Log::Info("Banner view full screen content opened."); });
    banner.OnAdFullScreenContentClosed.Add([] { engine::Log::Info("Banner view full screen content closed."); });
    engine::Log::Info("Loading banner Ad !!");
    // Comes after the subscriptions, so that no report of this load is missed.
    banner.LoadAd();
}

void AdsManager::DestroyBannerAd() {
    if (!bannerView) return;
    engine::Log::Info("Destroying banner Ad");
    bannerView->Destroy();
    bannerView.reset();
}

// Interstitial

void AdsManager::LoadInterstitialAd() {
    // Even an ad that is ready is thrown away here. Until the answer comes interstitialAd is null,
    // and a show in that time goes to the second network.
    if (interstitialAd) {
        interstitialAd->Destroy();
        interstitialAd.reset();
    }
    engine::Handle<AdsManager> self = this;
    Sdk().LoadInterstitialAd(interId, [self](std::shared_ptr<platform::InterstitialAd> ad, const platform::AdError* error) {
        AdsManager* manager = self.Get();
        if (!manager) return;
        if (error || !ad) {
            engine::Log::Info("Interstitial ad failed to load" + (error ? error->GetMessage() : std::string()));
            // No retry is made here: the next ShowInterstitialAd finds no ad and starts another
            // load.
            return;
        }
        engine::Log::Info("Interstitial ad loaded !!" + ad->GetResponseInfo().ToString());
        // A newer load may have answered first; the ad in hand stays unless it is spent.
        if (manager->interstitialAd && manager->interstitialAd->CanShowAd()) return;
        manager->interstitialAd = ad;
        manager->SubscribeInterstitial(*ad);
    });
}

void AdsManager::SubscribeInterstitial(platform::InterstitialAd& ad) {
    engine::Handle<AdsManager> self = this;
    SubscribeCommonAdEvents(ad, "Interstitial ad");
    ad.OnAdFullScreenContentClosed.Add([self] {
        if (AdsManager* manager = self.Get()) manager->Invoke("Unmute", [manager] { manager->Unmute(); }, 1.0f);
        engine::Log::Info("Interstitial ad full screen content closed.");
    });
    ad.OnAdFullScreenContentFailed.Add([self](const platform::AdError& error) {
        // The caller has left the start of the run to the ad, so a failed show must lead into it
        // just as a close does.
        if (AdsManager* manager = self.Get()) manager->SwitchToRun();
        engine::Time::SetTimeScale(1.0f);
        engine::Log::Error("Interstitial ad failed to open full screen content with error : " + error.GetMessage());
    });
    // A second handler for the same close; the one above only logs and schedules the unmuting.
    // This one replaces the spent ad and moves the game on.
    ad.OnAdFullScreenContentClosed.Add([self] {
        engine::Log::Info("Ad Closed By Me");
        AdsManager* manager = self.Get();
        if (manager) manager->LoadInterstitialAd();
        // Done even when the manager is gone, since the time scale is global and would otherwise
        // stay at 0.
        engine::Time::SetTimeScale(1.0f);
        if (manager) manager->SwitchToRun();
    });
}

void AdsManager::ShowInterstitialAd() {
    if (interstitialAd && interstitialAd->CanShowAd()) {
        interstitialAd->Show();
        return;
    }
    // The second network gets this show, while the load below prepares the primary SDK for the
    // next one.
    if (ADManager* network = ADManager::Instance()) network->ShowInterstitialAd();
    LoadInterstitialAd();
    engine::Log::Info("Intersititial ad not ready!!");
}

// Rewarded

void AdsManager::LoadRewardedAd() {
    if (rewardedAd) {
        rewardedAd->Destroy();
        rewardedAd.reset();
    }
    engine::Handle<AdsManager> self = this;
    Sdk().LoadRewardedAd(rewardedId, [self](std::shared_ptr<platform::RewardedAd> ad, const platform::AdError* error) {
        AdsManager* manager = self.Get();
        if (!manager) return;
        if (error || !ad) {
            engine::Log::Info("Rewarded failed to load" + (error ? error->GetMessage() : std::string()));
            return;
        }
        engine::Log::Info("Rewarded ad loaded !!");
        // Two calls of ShowRewardedAd before any answer start two loads. The first ad to arrive is
        // kept, and the second is dropped here while the first can still be shown.
        if (manager->rewardedAd && manager->rewardedAd->CanShowAd()) return;
        manager->rewardedAd = ad;
        manager->SubscribeRewarded(*ad);
    });
}

void AdsManager::SubscribeRewarded(platform::RewardedAd& ad) {
    engine::Handle<AdsManager> self = this;
    SubscribeCommonAdEvents(ad, "Rewarded ad");
    // Unlike the interstitial's close, this one does not switch to the run: what follows a
    // rewarded ad is up to the reward callback.
    ad.OnAdFullScreenContentClosed.Add([self] {
        AdsManager* manager = self.Get();
        if (manager) manager->Invoke("Unmute", [manager] { manager->Unmute(); }, 1.0f);
        engine::Log::Info("Rewarded ad full screen content closed.");
        engine::Time::SetTimeScale(1.0f);
        if (manager) manager->LoadRewardedAd();
    });
    ad.OnAdFullScreenContentFailed.Add([](const platform::AdError& error) {
        engine::Time::SetTimeScale(1.0f);
        engine::Log::Error("Rewarded ad failed to open full screen content with error : " + error.GetMessage());
    });
}

void AdsManager::ShowRewardedAd(std::function<void()> callback) {
    if (rewardedAd && rewardedAd->CanShowAd()) {
        // The callback is moved into just one of the two paths, as this branch returns before the
        // fallback. It hangs on the reward event, not on the close, so an ad closed without a
        // reward does not run it.
        rewardedAd->Show([callback = std::move(callback)](const platform::Reward&) {
            if (callback) callback();
        });
        return;
    }
    if (ADManager* network = ADManager::Instance()) network->ShowRewardedVideo(std::move(callback));
    LoadRewardedAd();
    engine::Log::Info("Rewarded ad not ready");
}

}  // namespace game
