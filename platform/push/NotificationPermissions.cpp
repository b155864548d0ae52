/*
 * Answers each permission request as granted at once, keeping its name in a process-wide list that
 * grows, repeats included, until Clear is called.
 */
#include "platform/push/NotificationPermissions.h"

#include "engine/log/Log.h"

namespace platform {

NotificationPermissions& NotificationPermissions::Instance() {
    static NotificationPermissions permissions;
    return permissions;
}

NotificationPermissions::Answer NotificationPermissions::RequestPermission(const std::string& permission) {
    m_Requested.push_back(permission);
    engine::Log::Info("Permission requested: " + permission + " (granted; the desktop shows no prompt)");
    return Answer::Granted;
}

}  // namespace platform
