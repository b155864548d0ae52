/*
 * Answers from the forced value if one is set, and otherwise takes the system's interface list
 * afresh on each call and applies HasUsableInterface to it.
 */
#include "engine/device/NetworkReachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include "engine/log/Log.h"

namespace engine {

bool NetworkReachability::IsReachable() const {
    // Loaded once, so a SetOverride on another thread cannot change the value between the two
    // tests.
    int forced = m_Override.load();
    if (forced != k_NoOverride) return forced == 1;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) {
        Log::Warning("Could not list the network interfaces; reporting no network");
        return false;
    }
    bool reachable = HasUsableInterface(interfaces);
    ::freeifaddrs(interfaces);
    return reachable;
}

void NetworkReachability::SetOverride(std::optional<bool> reachable) {
    m_Override.store(reachable ? (*reachable ? 1 : 0) : k_NoOverride);
}

std::optional<bool> NetworkReachability::override() const {
    int forced = m_Override.load();
    if (forced == k_NoOverride) return std::nullopt;
    return forced == 1;
}

bool NetworkReachability::HasUsableInterface(const ifaddrs* interfaces) {
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        if ((flags & IFF_LOOPBACK) || !(flags & IFF_UP) || !(flags & IFF_RUNNING)) continue;
        // The system may list an interface without an address, as a null pointer.
        if (entry->ifa_addr == nullptr) continue;
        const int family = entry->ifa_addr->sa_family;
        // An interface appears once per address, so an entry of another family is passed over
        // while a later IPv4 or IPv6 entry can still count.
        if (family == AF_INET || family == AF_INET6) return true;
    }
    return false;
}

}  // namespace engine
