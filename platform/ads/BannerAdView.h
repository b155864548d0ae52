#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "platform/ads/AdCreative.h"

namespace platform {

// A banner: a strip of the standard size at the bottom centre of the screen, with the
// creative's colours, title, text and action, and an "Ad" badge. Tapping it is a click.
class BannerAdView : public engine::Component {
public:
    static constexpr const char* k_ObjectName = "BannerAd";
    static constexpr int k_SortOrder = 900;  // below full-screen ads, above the game's screens
    // The standard banner (320 x 50 on a phone), in the canvas's reference pixels.
    static constexpr float k_Width = 480.0f;
    static constexpr float k_Height = 75.0f;

    // Builds the banner in the current world; null when there is none to draw in.
    static BannerAdView* Open(const AdCreative& creative, std::function<void()> clicked);
    void Remove();
    void SetVisible(bool visible);

private:
    void Build(const AdCreative& creative);
    std::function<void()> m_Clicked;
};

}  // namespace platform
