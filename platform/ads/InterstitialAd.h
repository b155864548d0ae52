#pragma once

#include "platform/ads/FullScreenAd.h"

namespace platform {

// A loaded interstitial: shown once, full screen, closable after the creative's minimum time.
class InterstitialAd : public FullScreenAd {
public:
    using FullScreenAd::FullScreenAd;

    void Show();
};

}  // namespace platform
