/*
 * Runs the one showing of a loaded creative and turns what happens in its view into the ad's
 * events. ShowFullScreen marks the ad used, opens a FullScreenAdView and wires the view's
 * callbacks to Raise, which passes events to the SDK's Deliver. The callbacks hold weak pointers,
 * so an open view does not keep its ad alive.
 */
#include "platform/ads/FullScreenAd.h"

namespace platform {

FullScreenAd::FullScreenAd(std::shared_ptr<MobileAds::Shared> sdk, std::string adUnitId, AdCreative creative)
    : m_Sdk(std::move(sdk)), m_AdUnitId(std::move(adUnitId)), m_Creative(std::move(creative)) {}

FullScreenAd::~FullScreenAd() {
    if (FullScreenAdView* view = m_View.Get()) view->Dismiss();
}

bool FullScreenAd::CanShowAd() const { return !m_Used && !m_Destroyed; }

void FullScreenAd::Destroy() {
    // Set first, so events already queued are dropped when their turn comes.
    m_Destroyed = true;
    if (FullScreenAdView* view = m_View.Get()) view->Dismiss();
    m_View = nullptr;
}

ResponseInfo FullScreenAd::GetResponseInfo() const { return {m_AdUnitId, m_Creative.id}; }

void FullScreenAd::Raise(std::function<void(FullScreenAd&)> event) {
    // The destroyed check runs at delivery, not when the event is queued. The ad must be owned by
    // a shared_ptr: otherwise the weak pointer is empty and the event is lost.
    m_Sdk->Deliver([weak = weak_from_this(), event = std::move(event)] {
        std::shared_ptr<FullScreenAd> self = weak.lock();  // alive while its handlers run
        if (self && !self->m_Destroyed) event(*self);
    });
}

void FullScreenAd::ShowFullScreen(bool rewarded, std::function<void()> rewardReached) {
    if (!CanShowAd()) {
        Raise([](FullScreenAd& ad) {
            ad.OnAdFullScreenContentFailed.Raise({AdError::k_AlreadyShown, "The ad has already been shown."});
        });
        return;
    }
    // Set before the view opens, so a try that finds no screen uses up the ad too.
    m_Used = true;
    std::weak_ptr<FullScreenAd> weak = weak_from_this();
    FullScreenAdView::Callbacks callbacks;
    callbacks.clicked = [weak] {
        if (auto self = weak.lock()) self->Raise([](FullScreenAd& ad) { ad.OnAdClicked.Raise(); });
    };
    // The reward goes through Raise like the events, so none is given once the ad is destroyed.
    callbacks.rewardReached = [weak, reward = std::move(rewardReached)] {
        if (auto self = weak.lock(); self && reward) self->Raise([reward](FullScreenAd&) { reward(); });
    };
    // Taken off the screen by the player or by anything else: either way it is over.
    auto closed = [weak] {
        if (auto self = weak.lock()) self->Raise([](FullScreenAd& ad) { ad.OnAdFullScreenContentClosed.Raise(); });
    };
    callbacks.closed = [closed](bool) { closed(); };
    callbacks.aborted = closed;
    FullScreenAdView* view = FullScreenAdView::Open(m_Creative, rewarded, std::move(callbacks));
    if (!view) {
        Raise([](FullScreenAd& ad) {
            ad.OnAdFullScreenContentFailed.Raise({AdError::k_NoScreen, "There is no screen to show the ad on."});
        });
        return;
    }
    // Stored before the events are raised: with direct delivery a handler runs right here and may
    // ask isShowing or call Destroy.
    m_View = view;
    Raise([](FullScreenAd& ad) {
        ad.OnAdFullScreenContentOpened.Raise();
        ad.OnAdImpressionRecorded.Raise();
        ad.OnAdPaid.Raise({ad.m_Creative.paidValueMicros, ad.m_Creative.currencyCode});
    });
}

}  // namespace platform
