#pragma once

#include <atomic>
#include <optional>

struct ifaddrs;

namespace engine {

// Whether the device has a usable network, the way a phone reports it: a network interface
// other than loopback is up, running and has an address. No server is contacted; the first
// real request is the true test of the connection. Note that this is false on a machine with
// no network even though the embedded server on 127.0.0.1 would answer; the app passes
// SetOverride(true) if it wants to play there anyway, and `--offline` sets it to false.
// Safe to use from any thread.
class NetworkReachability {
public:
    bool IsReachable() const;

    // A fixed answer in place of the device's (tests, `--offline`); nullopt asks the device again.
    void SetOverride(std::optional<bool> reachable);
    std::optional<bool> override() const;

    // The rule applied to the device's interface list, open for tests.
    static bool HasUsableInterface(const ifaddrs* interfaces);

private:
    enum : int { k_NoOverride = -1 };
    std::atomic<int> m_Override{k_NoOverride};  // -1 none, 0 offline, 1 online
};

}  // namespace engine
