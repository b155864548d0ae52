/*
 * Loads interstitial and rewarded ads through the network object and keeps them stocked, with one
 * instance kept for the game. OnStart leads by a delay to InIt, and the network's answer by
 * another to LoadAds; from then on the callbacks load a placement again after a show or a failure.
 * m_Loading holds the placements whose request is still open, and m_RetryDelay the next wait for
 * those that failed.
 */
#include "game/Ads/ADManager.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace game {

ADManager* ADManager::Instance() {
    // A call may come before OnCreate has run; the object found is recorded here, and OnCreate
    // then sees itself in _instance and carries on.
    if (ADManager* instance = _instance.Get()) return instance;
    if (!engine::World::HasCurrent()) return nullptr;
    ADManager* found = engine::World::Current().FindObjectOfType<ADManager>();
    if (!found) return nullptr;
    _instance = found;
    if (!found->gameObject().parent()) found->world().DontDestroyOnLoad(found->gameObject());
    return found;
}

void ADManager::OnCreate() {
    if (ADManager* other = _instance.Get(); other && other != this) {
        world().Destroy(gameObject());
        return;
    }
    _instance = this;
    if (!gameObject().parent()) world().DontDestroyOnLoad(gameObject());
}

void ADManager::OnStart() {
    // A surplus copy that OnCreate has given up must not set up the network a second time.
    if (isDestroyed()) return;
    bannerPlacement = "Banner_Android";
    interstitialPlacement = "Interstitial_Android";
    rewardedVideoPlacement = "Rewarded_Android";
    Invoke("InIt", [this] { InIt(); }, 3.0f);
}

void ADManager::InIt() { Network().Initialize(gameID, TestADS, this); }

void ADManager::OnInitializationComplete() { Invoke("LoadAds", [this] { LoadAds(); }, 3.0f); }

void ADManager::OnInitializationFailed(platform::InitializationError, const std::string&) {}

void ADManager::LoadAds() {
    LoadInterstitial();
    Load(rewardedVideoPlacement);
}

void ADManager::LoadInterstitial() { Load(interstitialPlacement); }

void ADManager::LoadRewarded() { Load(rewardedVideoPlacement); }

void ADManager::Load(const std::string& placementId) {
    if (!m_Loading.insert(placementId).second) return;  // its answer is still to come
    Network().Load(placementId, this);
}

float ADManager::RetryDelay(const std::string& placementId) const {
    auto found = m_RetryDelay.find(placementId);
    return found == m_RetryDelay.end() ? k_FirstRetrySeconds : found->second;
}

void ADManager::OnAdLoaded(const std::string& placementId) {
    m_Loading.erase(placementId);
    m_RetryDelay.erase(placementId);
    if (placementId == rewardedVideoPlacement) isRewardedLoaded = true;
}

void ADManager::OnAdFailedToLoad(const std::string& placementId, platform::LoadError, const std::string&) {
    m_Loading.erase(placementId);
    if (placementId == rewardedVideoPlacement) isRewardedLoaded = false;
    // The waits double: the first is k_FirstRetrySeconds, the second twice that, the third four
    // times, up to k_LongestRetrySeconds. OnAdLoaded erases the entry, so a later failure starts
    // from the first wait again.
    const float delay = RetryDelay(placementId);
    m_RetryDelay[placementId] = std::min(delay * 2.0f, k_LongestRetrySeconds);
    CancelInvoke("Retry " + placementId);
    Invoke("Retry " + placementId, [this, placementId] { Load(placementId); }, delay);
}

void ADManager::OnShowFailure(const std::string& placementId, platform::ShowError, const std::string&) {
    Load(placementId);
}

void ADManager::OnShowStart(const std::string&) {}

void ADManager::OnShowClick(const std::string&) {}

void ADManager::OnShowComplete(const std::string& placementId, platform::ShowCompletionState state) {
    engine::Log::Info(placementId + "-----------------------------");
    if (placementId == rewardedVideoPlacement) {
        isRewardedLoaded = false;  // the show used it up
        if (state == platform::ShowCompletionState::Completed) {
            // The callback is emptied before it runs, so one show pays once and a new callback set
            // from inside the reward is not wiped.
            if (auto reward = std::exchange(callback, nullptr)) reward();
        } else if (state == platform::ShowCompletionState::Skipped) {
            LoadRewarded();
        } else {
            LoadRewarded();
            engine::Log::Warning("The ad did not finish due to an error.");
        }
    }
    // Interstitials are refilled here too. After a LoadRewarded above, this returns at once while
    // that request is unanswered, because the placement is still in m_Loading.
    Load(placementId);
}

void ADManager::ShowInterstitialAd() { Network().Show(interstitialPlacement, this); }

void ADManager::ShowRewardedVideo(std::function<void()> tempcallback) {
    callback = std::move(tempcallback);
    Network().Show(rewardedVideoPlacement, this);
}

}  // namespace game
