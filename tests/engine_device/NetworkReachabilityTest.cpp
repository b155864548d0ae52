/*
 * Checks how the device decides whether it is online: an override gives the answer while it is
 * set, otherwise the list of network interfaces does. The second test passes hand-made lists to
 * the static check, so its outcome does not depend on the machine.
 */
#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

#include "engine/device/NetworkReachability.h"

using namespace engine;

namespace {

TEST(NetworkReachability, OverrideWinsUntilCleared) {
    NetworkReachability network;
    EXPECT_EQ(network.override(), std::nullopt);
    // The real answer depends on the machine running the test, so it is only remembered and
    // compared once the override is cleared.
    const bool deviceAnswer = network.IsReachable();

    network.SetOverride(false);
    EXPECT_EQ(network.override(), false);
    EXPECT_FALSE(network.IsReachable());

    network.SetOverride(true);
    EXPECT_EQ(network.override(), true);
    EXPECT_TRUE(network.IsReachable());

    network.SetOverride(std::nullopt);
    EXPECT_EQ(network.override(), std::nullopt);
    EXPECT_EQ(network.IsReachable(), deviceAnswer);
}

// Builds an interface list by hand, as getifaddrs would return it.
class InterfaceList {
public:
    // Stores the values without linking anything, because a later push_back may move the vectors'
    // elements and leave pointers to them dangling.
    void Add(unsigned flags, std::optional<sa_family_t> family) {
        m_Addresses.push_back({});
        m_Entries.push_back({});
        m_Flags.push_back(flags);
        m_Families.push_back(family);
    }
    // Links the entries now that the vectors have stopped growing. The returned list points into
    // this object, so it is valid only while the object lives and until the next Add.
    const ifaddrs* Head() {
        for (size_t i = 0; i < m_Entries.size(); ++i) {
            m_Addresses[i].ss_family = m_Families[i].value_or(AF_UNSPEC);
            m_Entries[i].ifa_flags = m_Flags[i];
            // An entry without a family gets a null address, as getifaddrs reports for an
            // interface that has none.
            m_Entries[i].ifa_addr = m_Families[i] ? reinterpret_cast<sockaddr*>(&m_Addresses[i]) : nullptr;
            m_Entries[i].ifa_next = i + 1 < m_Entries.size() ? &m_Entries[i + 1] : nullptr;
        }
        return m_Entries.empty() ? nullptr : &m_Entries[0];
    }

private:
    std::vector<ifaddrs> m_Entries;
    std::vector<sockaddr_storage> m_Addresses;
    std::vector<unsigned> m_Flags;
    std::vector<std::optional<sa_family_t>> m_Families;
};

TEST(NetworkReachability, OnlyAnInterfaceBeyondLoopbackThatIsUpWithAnAddressCounts) {
    constexpr unsigned up = IFF_UP | IFF_RUNNING;
    struct Case {
        const char* what;
        std::vector<std::pair<unsigned, std::optional<sa_family_t>>> interfaces;
        bool reachable;
    };
    // Both flags are needed: up but not running is an unplugged cable. An AF_PACKET entry is only
    // a link-level address and does not count, so the IPv6 case is reachable through its second
    // entry alone.
    const std::vector<Case> cases = {
        {"no interfaces", {}, false},
        {"loopback only", {{up | IFF_LOOPBACK, AF_INET}, {up | IFF_LOOPBACK, AF_INET6}}, false},
        {"cable unplugged", {{IFF_UP, AF_INET}}, false},
        {"interface down", {{IFF_RUNNING, AF_INET}}, false},
        {"link without an address", {{up, std::nullopt}, {up, AF_PACKET}}, false},
        {"IPv4", {{up | IFF_LOOPBACK, AF_INET}, {up, AF_INET}}, true},
        {"IPv6", {{up, AF_PACKET}, {up, AF_INET6}}, true},
    };
    for (const Case& c : cases) {
        InterfaceList list;
        for (auto [flags, family] : c.interfaces) list.Add(flags, family);
        EXPECT_EQ(NetworkReachability::HasUsableInterface(list.Head()), c.reachable) << c.what;
    }
}

}  // namespace
