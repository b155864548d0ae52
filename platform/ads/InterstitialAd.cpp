/*
 * Shows an interstitial as an unrewarded full-screen ad, without a reward callback.
 */
#include "platform/ads/InterstitialAd.h"

namespace platform {

void InterstitialAd::Show() { ShowFullScreen(false, {}); }

}  // namespace platform
