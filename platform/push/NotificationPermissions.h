#pragma once

#include <string>
#include <vector>

namespace platform {

// The runtime-permission requester of the desktop platform. A phone would ask the player;
// here nothing is shown: the request is recorded and answered as granted.
class NotificationPermissions {
public:
    enum class Answer { Granted, Denied };

    static NotificationPermissions& Instance();

    Answer RequestPermission(const std::string& permission);

    const std::vector<std::string>& requested() const { return m_Requested; }
    void Clear() { m_Requested.clear(); }

private:
    std::vector<std::string> m_Requested;
};

}  // namespace platform
