#pragma once

#include "platform/services/PlatformServices.h"

namespace platform {

// What every client of one area of the game server shares: the one instance the game uses,
// bound to PlatformServices::Instance() and made on first use, and the layer it sends
// through. Tests make more, one for each simulated device's layer.
template <class Service>
class ServiceClient {
public:
    static Service& Instance() {
        static Service service(PlatformServices::Instance());
        return service;
    }

    explicit ServiceClient(PlatformServices& services) : m_Services(services) {}

protected:
    PlatformServices& m_Services;
};

}  // namespace platform
