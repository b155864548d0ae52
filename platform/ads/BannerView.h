#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "platform/ads/AdCreative.h"
#include "platform/ads/AdEvent.h"
#include "platform/ads/BannerAdView.h"
#include "platform/ads/MobileAds.h"

namespace platform {

// A banner of one ad unit: LoadAd asks the server for a creative and puts it on the screen
// in place of the last one; Destroy takes it away for good.
class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    BannerView(std::shared_ptr<MobileAds::Shared> sdk, std::string adUnitId, AdSize size, AdPosition position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void LoadAd();
    void Show();
    void Hide();
    void Destroy();
    bool isShowing() const { return m_View.Get() != nullptr && m_Visible; }
    std::optional<ResponseInfo> GetResponseInfo() const;
    AdSize size() const { return m_Size; }
    AdPosition position() const { return m_Position; }

    AdEvent<> OnBannerAdLoaded;
    AdEvent<AdError> OnBannerAdLoadFailed;
    AdEvent<AdValue> OnAdPaid;
    AdEvent<> OnAdImpressionRecorded;
    AdEvent<> OnAdClicked;
    AdEvent<> OnAdFullScreenContentOpened;
    AdEvent<> OnAdFullScreenContentClosed;

private:
    void Loaded(AdCreative creative);
    void Raise(std::function<void(BannerView&)> event);

    std::shared_ptr<MobileAds::Shared> m_Sdk;
    std::string m_AdUnitId;
    AdSize m_Size;
    AdPosition m_Position;
    std::optional<AdCreative> m_Creative;
    bool m_Visible = true;
    bool m_Destroyed = false;
    engine::Handle<BannerAdView> m_View;
};

}  // namespace platform
