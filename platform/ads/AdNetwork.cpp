/*
 * Runs the initialise, load and show sequence of the placement ads and reports each outcome to a
 * listener through the main-thread queue. Initialize and Load each start a coroutine that asks the
 * ad server and writes the answer into the Shared state; Load stores a creative under its
 * placement, and Show takes it out and opens a full-screen view. Load and Show are refused until
 * an Initialize has succeeded. The coroutines hold Shared by shared_ptr, so an answer can arrive
 * after the AdNetwork itself is gone.
 */
#include "platform/ads/AdNetwork.h"

#include "engine/async/MainThreadQueue.h"
#include "engine/async/Task.h"
#include "platform/ads/AdServerClient.h"
#include "platform/ads/ConsentInformation.h"
#include "protocol/Routes.h"

namespace platform {

namespace {

// A listener with its lifetime, taken when the listener was handed over: by the time an
// answer comes the listener may be gone, and must not even be asked whether it is.
template <class Listener>
struct Target {
    // Dereferenced only after `lifetime` is found unexpired; the pointer alone says nothing about
    // whether the listener still exists.
    Listener* listener = nullptr;
    std::weak_ptr<const void> lifetime;
};

// Calls lifetime() on the listener, so it must run while the listener is certainly alive, before
// any wait. A null listener gets an empty weak_ptr, which counts as expired, so nothing is ever
// sent to it.
template <class Listener>
Target<Listener> Aim(Listener* listener) {
    return {listener, listener ? listener->lifetime() : std::weak_ptr<const void>()};
}

// Calls `event` on the listener on the main thread, if it is still there then.
template <class Listener>
void Tell(const Target<Listener>& target, std::function<void(Listener&)> event) {
    // This early test only spares a useless post. The one inside the posted function is the one
    // that protects the call, since the listener may be destroyed while the event waits in the
    // queue.
    if (!target.listener || target.lifetime.expired()) return;
    engine::MainThreadQueue::Instance().Post([target, event = std::move(event)] {
        if (!target.lifetime.expired()) event(*target.listener);
    });
}

// Aims at once, so it suits only a listener just handed in by the caller. Code that runs after a
// wait must use a Target made earlier.
template <class Listener>
void Tell(Listener* listener, std::function<void(Listener&)> event) {
    Tell(Aim(listener), std::move(event));
}

// Codes without a counterpart, such as k_InternalError for an unreadable creative, become Unknown;
// the message still carries the detail.
LoadError LoadErrorOf(const AdError& error) {
    switch (error.code) {
        case AdError::k_NoFill: return LoadError::NoFill;
        case AdError::k_NetworkError: return LoadError::NetworkError;
        case AdError::k_InvalidRequest: return LoadError::InvalidArgument;
        default: return LoadError::Unknown;
    }
}

}  // namespace

AdNetwork::AdNetwork(PlatformServices& services) : ServiceClient(services), m_Shared(std::make_shared<Shared>()) {
    m_Shared->services = &services;
}

void AdNetwork::Initialize(const std::string& gameId, bool testMode, IAdNetworkInitializationListener* listener) {
    // Refused before any state is touched, so an earlier successful initialisation stays in force.
    if (gameId.empty()) {
        Tell<IAdNetworkInitializationListener>(listener, [](IAdNetworkInitializationListener& l) {
            l.OnInitializationFailed(InitializationError::InvalidArgument, "No game id was given.");
        });
        return;
    }
    m_Shared->gameId = gameId;
    m_Shared->test = testMode;
    std::string target = protocol::routes::AdNetworkGame(HttpClient::Encode(gameId)) + "?test=" +
                         (testMode ? "true" : "false");
    // The lambda captures nothing and takes all it needs as parameters: captures would live in the
    // temporary closure, which is destroyed at the end of this statement while the coroutine may
    // still be waiting.
    engine::FireAndForget([](const std::shared_ptr<Shared>& sharedState, std::string request,
                             Target<IAdNetworkInitializationListener> initListener) -> engine::Task<void> {
        // Copies the pointer into the coroutine's own frame before the first wait. The parameter
        // is a reference to the network's member, which may be gone when the answer comes.
        std::shared_ptr<Shared> shared = sharedState;
        AdServerClient::JsonAnswer answer = co_await AdServerClient::Get(*shared->services, std::move(request));
        // Set from every answer, so a repeated Initialize that fails also takes back an earlier
        // success.
        shared->initialized = answer.body.has_value();
        if (answer.body) {
            Tell<IAdNetworkInitializationListener>(initListener,
                                                   [](IAdNetworkInitializationListener& l) { l.OnInitializationComplete(); });
        } else {
            // Only a connection problem is reported as NetworkError; any other failure, a server
            // error included, becomes InvalidArgument.
            const InitializationError kind = answer.error.code == AdError::k_NetworkError
                                                 ? InitializationError::NetworkError
                                                 : InitializationError::InvalidArgument;
            Tell<IAdNetworkInitializationListener>(initListener,
                                                   [kind, message = answer.error.message](IAdNetworkInitializationListener& l) {
                                                       l.OnInitializationFailed(kind, message);
                                                   });
        }
    }(m_Shared, std::move(target), Aim(listener)));
}

bool AdNetwork::isInitialized() const { return m_Shared->initialized; }

int AdNetwork::loadCount() const { return m_Shared->loads; }

bool AdNetwork::isReady(const std::string& placementId) const { return m_Shared->ready.count(placementId) > 0; }

void AdNetwork::Load(const std::string& placementId, IAdNetworkLoadListener* listener) {
    // Counted before the initialisation check, so a refused load counts too.
    ++m_Shared->loads;
    if (!m_Shared->initialized) {
        Tell<IAdNetworkLoadListener>(listener, [placementId](IAdNetworkLoadListener& l) {
            l.OnAdFailedToLoad(placementId, LoadError::NotInitialized, "The ad network is not initialised.");
        });
        return;
    }
    // The test mode and the consent are read now, when the load is asked for; a later change
    // affects only later loads.
    std::string target = protocol::routes::AdPlacementCreative(HttpClient::Encode(m_Shared->gameId),
                                                               HttpClient::Encode(placementId)) +
                         AdServerClient::CreativeQuery(m_Shared->test, ConsentInformation::PersonalizedAdsAllowed());
    engine::FireAndForget([](const std::shared_ptr<Shared>& sharedState, std::string placement, std::string request,
                             Target<IAdNetworkLoadListener> loadListener) -> engine::Task<void> {
        std::shared_ptr<Shared> shared = sharedState;
        AdServerClient::CreativeAnswer answer = co_await AdServerClient::FetchCreative(*shared->services, std::move(request));
        if (answer.creative) {
            // Replaces a creative still waiting for the same placement, so at most one is ready
            // per placement.
            shared->ready[placement] = std::move(*answer.creative);
            Tell<IAdNetworkLoadListener>(loadListener, [placement](IAdNetworkLoadListener& l) { l.OnAdLoaded(placement); });
        } else {
            Tell<IAdNetworkLoadListener>(loadListener, [placement, error = answer.error](IAdNetworkLoadListener& l) {
                l.OnAdFailedToLoad(placement, LoadErrorOf(error), error.message);
            });
        }
    }(m_Shared, placementId, std::move(target), Aim(listener)));
}

void AdNetwork::Show(const std::string& placementId, IAdNetworkShowListener* listener) {
    // Captures by reference, which is fine only because it is called within Show itself. The
    // function it posts holds copies.
    auto failed = [&](ShowError error, std::string message) {
        Tell<IAdNetworkShowListener>(listener, [placementId, error, message = std::move(message)](IAdNetworkShowListener& l) {
            l.OnShowFailure(placementId, error, message);
        });
    };
    // The checks come before the creative is taken, so a show refused by any of them leaves a
    // loaded creative ready for another try.
    if (!m_Shared->initialized) return failed(ShowError::NotInitialized, "The ad network is not initialised.");
    if (m_Shared->showing.Get()) return failed(ShowError::AlreadyShowing, "Another ad is showing.");
    auto ready = m_Shared->ready.find(placementId);
    if (ready == m_Shared->ready.end()) return failed(ShowError::NotReady, "Placement " + placementId + " is not ready.");
    // Moved out before the entry is erased, because erasing invalidates `ready`. From here on the
    // placement needs a new Load, even if no view can be opened.
    AdCreative creative = std::move(ready->second);
    m_Shared->ready.erase(ready);

    const bool rewarded = creative.format == "rewarded";
    // Taken while the listener is known to exist; the callbacks below run much later and share
    // this copy.
    const Target<IAdNetworkShowListener> target = Aim(listener);
    FullScreenAdView::Callbacks callbacks;
    callbacks.clicked = [target, placementId] {
        Tell<IAdNetworkShowListener>(target, [placementId](IAdNetworkShowListener& l) { l.OnShowClick(placementId); });
    };
    // Only an ad watched to its end is Completed; one closed earlier is Skipped, whether it was a
    // rewarded ad or not.
    callbacks.closed = [target, placementId](bool watchedToEnd) {
        const ShowCompletionState state = watchedToEnd ? ShowCompletionState::Completed : ShowCompletionState::Skipped;
        Tell<IAdNetworkShowListener>(target,
                                     [placementId, state](IAdNetworkShowListener& l) { l.OnShowComplete(placementId, state); });
    };
    // An aborted view still ends in OnShowComplete, with Unknown, so a listener waiting for the
    // end of the show is told.
    callbacks.aborted = [target, placementId] {
        Tell<IAdNetworkShowListener>(target, [placementId](IAdNetworkShowListener& l) {
            l.OnShowComplete(placementId, ShowCompletionState::Unknown);
        });
    };
    FullScreenAdView* view = FullScreenAdView::Open(creative, rewarded, std::move(callbacks));
    if (!view) return failed(ShowError::NoScreen, "There is no screen to show the ad on.");
    // The next Show looks at this handle to refuse a second ad while this one is up.
    m_Shared->showing = view;
    Tell<IAdNetworkShowListener>(listener, [placementId](IAdNetworkShowListener& l) { l.OnShowStart(placementId); });
}

}  // namespace platform
