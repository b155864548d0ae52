#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform {

// A push message as a device receives it.
struct PushMessage {
    struct AndroidNotificationParams {
        std::string channelId;
    };
    struct Notification {
        std::string title;
        std::string body;
        std::optional<AndroidNotificationParams> android;
    };

    std::string from;                         // the sender; empty when none was named
    std::optional<Notification> notification; // absent in a data-only message
    std::string link;                         // empty when the message has none
    std::map<std::string, std::string> data;  // in key order
};

struct MessageReceivedEventArgs {
    PushMessage message;
};

// Carries the registration token: a secret of this device, never to be logged.
struct TokenReceivedEventArgs {
    std::string token;
};

// What the dependency check of the messaging service answered.
enum class DependencyStatus {
    Available,
    UnavailableNotConfigured,  // the platform layer is not pointed at a server
    UnavailableUnreachable,    // the server could not be reached
    UnavailableOther,          // anything else, and the state before any check
};

inline const char* ToString(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableNotConfigured: return "UnavailableNotConfigured";
        case DependencyStatus::UnavailableUnreachable: return "UnavailableUnreachable";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "UnavailableOther";
}

}  // namespace platform
