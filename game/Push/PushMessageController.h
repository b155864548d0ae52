#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "platform/push/PushApp.h"
#include "platform/push/PushMessage.h"
#include "platform/push/PushMessaging.h"

namespace game {

// Asks for the permission to show notifications, starts the messaging service once its
// dependencies are there, and writes every message and token event to the log. It stays
// for the rest of the session once created.
class PushMessageController : public engine::Component {
public:
    static constexpr const char* k_NotificationPermission = "android.permission.POST_NOTIFICATIONS";

    platform::DependencyStatus dependencyStatus = platform::DependencyStatus::UnavailableOther;
    bool isMessagingInitialized = false;
    platform::PushApp* app = nullptr;

    void InitializeMessaging();
    void OnMessageReceived(platform::PushMessaging& sender, const platform::MessageReceivedEventArgs& event);
    void OnTokenReceived(platform::PushMessaging& sender, const platform::TokenReceivedEventArgs& event);
    void ToggleTokenOnInit();

protected:
    void OnCreate() override;
    void OnDestroy() override;
    virtual void _Start();

private:
    platform::PushMessaging& Messaging();

    platform::PushMessaging::HandlerId m_MessageHandler = 0;
    platform::PushMessaging::HandlerId m_TokenHandler = 0;

    static inline engine::Handle<PushMessageController> s_Instance;
};

}  // namespace game
