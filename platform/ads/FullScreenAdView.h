#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "platform/ads/AdCreative.h"

namespace platform {

// A full-screen ad over the game: the creative's picture, title, text and action button, an
// "Ad" badge, a countdown and a progress bar. The close button appears once the creative's
// minimum time has passed; a rewarded creative earns its reward when it runs to its end.
// Time runs in real seconds, since the game's time stands still behind the ad.
class FullScreenAdView : public engine::Component {
public:
    struct Callbacks {
        std::function<void()> clicked;
        std::function<void()> rewardReached;            // rewarded creatives: the end was reached
        std::function<void(bool watchedToEnd)> closed;  // the player closed it
        std::function<void()> aborted;                  // it went away without the player closing it
    };

    static constexpr const char* k_ObjectName = "FullScreenAd";
    static constexpr int k_SortOrder = 1000;

    // Builds the ad in the current world; null when there is none to draw in.
    static FullScreenAdView* Open(const AdCreative& creative, bool rewarded, Callbacks callbacks);

    // The player's buttons.
    void Close();
    void Click();
    // Takes it off the screen without telling anyone (the ad's handle was destroyed).
    void Dismiss();

    float elapsed() const { return m_Elapsed; }
    bool canClose() const { return m_Elapsed >= m_Creative.minimumSeconds; }
    bool watchedToEnd() const { return m_Elapsed >= m_Creative.durationSeconds; }

protected:
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void Build(bool rewarded);
    void Refresh();

    AdCreative m_Creative;
    bool m_Rewarded = false;
    Callbacks m_Callbacks;
    float m_Elapsed = 0.0f;
    bool m_RewardSent = false;
    bool m_Finished = false;  // closed or dismissed: no more callbacks
    engine::Handle<engine::Text> m_Countdown;
    engine::Handle<engine::GameObject> m_CloseButton;
    engine::Handle<engine::Image> m_Progress;
    engine::Handle<engine::Text> m_RewardLine;
};

}  // namespace platform
