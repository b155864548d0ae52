/*
 * Gives the game a banner that can be loaded, hidden, shown and destroyed, with events for what
 * happens. LoadAd fetches a creative in a coroutine, Loaded swaps the on-screen view for one built
 * from it, and Raise passes each event through the SDK's Deliver. Coroutines, click handlers and
 * queued events hold the banner only weakly, so none of them keeps it alive.
 */
#include "platform/ads/BannerView.h"

#include "engine/async/Task.h"
#include "platform/ads/AdServerClient.h"

namespace platform {

BannerView::BannerView(std::shared_ptr<MobileAds::Shared> sdk, std::string adUnitId, AdSize size, AdPosition position)
    : m_Sdk(std::move(sdk)), m_AdUnitId(std::move(adUnitId)), m_Size(size), m_Position(position) {}

BannerView::~BannerView() {
    if (BannerAdView* view = m_View.Get()) view->Remove();
}

// Looks at the banner when the event is delivered, not when it is raised, so one destroyed in
// between stays silent. The banner must be owned by a shared_ptr, or weak_from_this() is empty and
// every event is dropped.
void BannerView::Raise(std::function<void(BannerView&)> event) {
    m_Sdk->Deliver([weak = weak_from_this(), event = std::move(event)] {
        std::shared_ptr<BannerView> self = weak.lock();
        if (self && !self->m_Destroyed) event(*self);
    });
}

void BannerView::LoadAd() {
    if (m_Destroyed) return;
    engine::FireAndForget([](const std::weak_ptr<BannerView>& banner, const std::shared_ptr<MobileAds::Shared>& sdk,
                             std::string target) -> engine::Task<void> {
        std::weak_ptr<BannerView> weak = banner;
        std::shared_ptr<MobileAds::Shared> shared = sdk;
        AdServerClient::CreativeAnswer answer = co_await AdServerClient::FetchCreative(*shared->services, target);
        // A creative of another format is turned into an error and cleared, so it takes the same
        // failure path below as a failed request.
        if (answer.creative && answer.creative->format != "banner") {
            answer.error = {AdError::k_InvalidRequest, "The ad unit does not serve banners."};
            answer.creative.reset();
        }
        std::shared_ptr<BannerView> self = weak.lock();
        // The banner may have been released or destroyed during the wait; in that case no view is
        // opened and no event is raised.
        if (!self || self->m_Destroyed) co_return;
        if (answer.creative)
            self->Loaded(std::move(*answer.creative));
        else
            self->Raise([error = std::move(answer.error)](BannerView& view) { view.OnBannerAdLoadFailed.Raise(error); });
    }(weak_from_this(), m_Sdk, m_Sdk->CreativeTarget(m_AdUnitId)));
}

void BannerView::Loaded(AdCreative creative) {
    // The old view goes only once a new creative is here, so a failed reload leaves the current
    // banner on screen.
    if (BannerAdView* old = m_View.Get()) old->Remove();
    std::weak_ptr<BannerView> weak = weak_from_this();
    BannerAdView* view = BannerAdView::Open(creative, [weak] {
        if (auto self = weak.lock()) self->Raise([](BannerView& banner) { banner.OnAdClicked.Raise(); });
    });
    // Moved only after Open has read it; the paid event and GetResponseInfo use this copy.
    m_Creative = std::move(creative);
    m_View = view;
    // Applies a Hide() that was called before the creative arrived.
    if (view) view->SetVisible(m_Visible);
    // Visibility is captured now, not at delivery. A banner loaded while hidden, or without a
    // world to draw in, reports loaded but no impression and no payment.
    Raise([shown = view != nullptr && m_Visible](BannerView& banner) {
        banner.OnBannerAdLoaded.Raise();
        if (!shown) return;
        banner.OnAdImpressionRecorded.Raise();
        banner.OnAdPaid.Raise({banner.m_Creative->paidValueMicros, banner.m_Creative->currencyCode});
    });
}

void BannerView::Show() {
    // Remembered even when there is no view yet, so that the next load starts visible.
    m_Visible = true;
    if (BannerAdView* view = m_View.Get()) view->SetVisible(true);
}

void BannerView::Hide() {
    m_Visible = false;
    if (BannerAdView* view = m_View.Get()) view->SetVisible(false);
}

void BannerView::Destroy() {
    // Set for good: later loads return at once, and answers or events still on their way are
    // dropped.
    m_Destroyed = true;
    if (BannerAdView* view = m_View.Get()) view->Remove();
    m_View = nullptr;
}

std::optional<ResponseInfo> BannerView::GetResponseInfo() const {
    // Empty until a first creative has loaded; Destroy does not clear it, so the last one can
    // still be asked for.
    if (!m_Creative) return std::nullopt;
    return ResponseInfo{m_AdUnitId, m_Creative->id};
}

}  // namespace platform
