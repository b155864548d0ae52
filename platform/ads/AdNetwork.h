#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "platform/ads/AdCreative.h"
#include "platform/ads/AdNetworkListeners.h"
#include "platform/ads/FullScreenAdView.h"
#include "platform/services/ServiceClient.h"

namespace platform {

// The second ad network: house ads of a game's placements, from the game server. Initialise
// it with the game's id (and test mode), load a placement, then show it; what happens is
// told to the listeners given, always through the engine's main-thread queue, and never to
// one that no longer exists. A listener may be null. Used on the main thread.
class AdNetwork : public ServiceClient<AdNetwork> {
public:
    explicit AdNetwork(PlatformServices& services);

    void Initialize(const std::string& gameId, bool testMode, IAdNetworkInitializationListener* listener);
    bool isInitialized() const;
    // Fetches a creative for the placement and keeps it ready for Show.
    void Load(const std::string& placementId, IAdNetworkLoadListener* listener);
    bool isReady(const std::string& placementId) const;
    // Shows the placement's loaded creative full screen; it is used up by the show.
    void Show(const std::string& placementId, IAdNetworkShowListener* listener);

    // How many loads were asked for so far (each is one request when online).
    int loadCount() const;

    struct Shared {
        PlatformServices* services = nullptr;
        std::string gameId;
        bool test = false;
        bool initialized = false;
        std::map<std::string, AdCreative> ready;  // by placement
        engine::Handle<FullScreenAdView> showing;
        int loads = 0;
    };

private:
    std::shared_ptr<Shared> m_Shared;
};

}  // namespace platform
