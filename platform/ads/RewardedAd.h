#pragma once

#include <functional>

#include "platform/ads/FullScreenAd.h"

namespace platform {

// A loaded rewarded ad: shown once, full screen; `onReward` runs (as an ad event) only when
// the player has watched it to its end, never when it is closed before.
class RewardedAd : public FullScreenAd {
public:
    using FullScreenAd::FullScreenAd;

    void Show(std::function<void(Reward)> onReward);
    Reward GetRewardItem() const { return {creative().rewardType, static_cast<double>(creative().rewardAmount)}; }
};

}  // namespace platform
