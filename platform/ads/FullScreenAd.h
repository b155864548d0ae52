#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "platform/ads/AdCreative.h"
#include "platform/ads/AdEvent.h"
#include "platform/ads/FullScreenAdView.h"
#include "platform/ads/MobileAds.h"

namespace platform {

// What interstitial and rewarded ads share: a loaded creative that shows once, full screen,
// and the events of its life on the screen.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    FullScreenAd(std::shared_ptr<MobileAds::Shared> sdk, std::string adUnitId, AdCreative creative);
    virtual ~FullScreenAd();
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    // True until it has been shown or destroyed.
    bool CanShowAd() const;
    // Takes it off the screen if it shows, and raises nothing more.
    void Destroy();
    ResponseInfo GetResponseInfo() const;
    const AdCreative& creative() const { return m_Creative; }
    bool isShowing() const { return m_View.Get() != nullptr; }

    AdEvent<AdValue> OnAdPaid;
    AdEvent<> OnAdImpressionRecorded;
    AdEvent<> OnAdClicked;
    AdEvent<> OnAdFullScreenContentOpened;
    AdEvent<> OnAdFullScreenContentClosed;
    AdEvent<AdError> OnAdFullScreenContentFailed;

protected:
    // Puts the ad on the screen; `rewardReached` runs when a rewarded ad reaches its end.
    void ShowFullScreen(bool rewarded, std::function<void()> rewardReached);
    // Raises an event of this ad as the SDK is set to; nothing once the ad is destroyed.
    void Raise(std::function<void(FullScreenAd&)> event);

private:
    std::shared_ptr<MobileAds::Shared> m_Sdk;
    std::string m_AdUnitId;
    AdCreative m_Creative;
    bool m_Used = false;  // shown (or tried to)
    bool m_Destroyed = false;
    engine::Handle<FullScreenAdView> m_View;
};

}  // namespace platform
