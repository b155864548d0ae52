#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "platform/ads/AdNetwork.h"

namespace game {

// The client of the second ad network, which takes the interstitial and rewarded requests
// the primary SDK has nothing ready for. It starts the network 3 s after it starts, loads
// both placements 3 s after that, and loads a placement again after every show. A failed
// load is tried again after a wait that doubles from 3 s up to a minute, so that an offline
// device or a network without fill is not asked again and again without pause.
class ADManager : public engine::Component,
                  public platform::IAdNetworkInitializationListener,
                  public platform::IAdNetworkLoadListener,
                  public platform::IAdNetworkShowListener {
public:
    // The instance, or else the first ADManager of the world (kept from then on, across loads).
    static ADManager* Instance();

    void ShowInterstitialAd();
    // Stores the reward callback and shows the rewarded placement, loaded or not.
    void ShowRewardedVideo(std::function<void()> tempcallback);
    void LoadInterstitial();
    void LoadRewarded();
    bool isRewardedVideoLoaded() const { return isRewardedLoaded; }

    // The wait before the next try of a placement whose load failed.
    float RetryDelay(const std::string& placementId) const;
    static constexpr float k_FirstRetrySeconds = 3.0f;
    static constexpr float k_LongestRetrySeconds = 60.0f;

    // The network's reports.
    void OnInitializationComplete() override;
    void OnInitializationFailed(platform::InitializationError error, const std::string& message) override;
    void OnAdLoaded(const std::string& placementId) override;
    void OnAdFailedToLoad(const std::string& placementId, platform::LoadError error, const std::string& message) override;
    void OnShowFailure(const std::string& placementId, platform::ShowError error, const std::string& message) override;
    void OnShowStart(const std::string& placementId) override;
    void OnShowClick(const std::string& placementId) override;
    void OnShowComplete(const std::string& placementId, platform::ShowCompletionState state) override;

    // Configuration.
    std::string gameID;  // the game's id at the network
    bool TestADS = false;
    platform::AdNetwork* network = nullptr;  // null: the process's second network

    std::function<void()> callback;  // the reward of the rewarded video being shown
    std::string bannerPlacement;
    std::string interstitialPlacement;
    std::string rewardedVideoPlacement;
    bool isRewardedLoaded = false;

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    platform::AdNetwork& Network() const { return network ? *network : platform::AdNetwork::Instance(); }
    void InIt();
    void LoadAds();
    // One load of a placement at a time; its result comes back to this object.
    void Load(const std::string& placementId);

    static inline engine::Handle<ADManager> _instance;
    std::set<std::string> m_Loading;              // placements with a load on its way
    std::map<std::string, float> m_RetryDelay;    // the next wait of placements that failed
};

}  // namespace game
