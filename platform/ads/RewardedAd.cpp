/*
 * Wraps the caller's callback with a reward read before the ad is shown.
 */
#include "platform/ads/RewardedAd.h"

namespace platform {

void RewardedAd::Show(std::function<void(Reward)> onReward) {
    ShowFullScreen(true, [reward = GetRewardItem(), onReward = std::move(onReward)] {
        if (onReward) onReward(reward);
    });
}

}  // namespace platform
