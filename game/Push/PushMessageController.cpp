/*
 * Starts the push service for one controller and logs what arrives. Creation registers the
 * controller and asks for the permission, then _Start launches a dependency check that goes on
 * after it returns. Only an Available answer leads to InitializeMessaging, which hooks both event
 * handlers and sets isMessagingInitialized; OnDestroy reads that flag to know whether there are
 * handlers to remove.
 */
#include "game/Push/PushMessageController.h"

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "platform/push/NotificationPermissions.h"

namespace game {

platform::PushMessaging& PushMessageController::Messaging() { return platform::PushMessaging::Instance(); }

void PushMessageController::OnCreate() {
    // A second controller leaves here before it asks for anything or hooks a handler, so a message
    // is not logged twice. Its isMessagingInitialized stays false, which makes its OnDestroy do
    // nothing.
    if (PushMessageController* other = s_Instance.Get(); other && other != this) {
        world().Destroy(gameObject());
        return;
    }
    s_Instance = this;
    // A refusal only keeps the system from showing notifications; the game goes on the same.
    platform::NotificationPermissions::Instance().RequestPermission(k_NotificationPermission);
    _Start();
}

void PushMessageController::_Start() {
    world().DontDestroyOnLoad(gameObject());
    engine::Handle<PushMessageController> self(this);
    // The handle and the service come in as parameters, not captures: a coroutine copies its
    // parameters into its own frame, while captures would live in the lambda object, which is gone
    // once _Start returns during the wait.
    auto check = [](engine::Handle<PushMessageController> self, platform::PushMessaging& service) -> engine::Task<void> {
        platform::DependencyStatus status = co_await service.CheckAndFixDependenciesAsync();
        // The component may be destroyed while the check is pending, so the handle is asked again
        // before a member is touched.
        PushMessageController* controller = self.Get();
        if (!controller) co_return;
        controller->dependencyStatus = status;
        if (status == platform::DependencyStatus::Available) {
            controller->InitializeMessaging();
        } else {
            engine::Log::Error(std::string("Could not resolve all messaging dependencies: ") + platform::ToString(status));
        }
    };
    engine::FireAndForget(check(self, Messaging()));
}

void PushMessageController::InitializeMessaging() {
    app = &platform::PushApp::DefaultInstance();
    platform::PushMessaging& service = Messaging();
    engine::Handle<PushMessageController> self(this);
    // The handlers hold a handle rather than this, so an event that comes after the component is
    // gone finds null and is dropped.
    m_MessageHandler = service.AddMessageReceived([self](platform::PushMessaging& sender, const auto& event) {
        if (PushMessageController* controller = self.Get()) controller->OnMessageReceived(sender, event);
    });
    m_TokenHandler = service.AddTokenReceived([self](platform::PushMessaging& sender, const auto& event) {
        if (PushMessageController* controller = self.Get()) controller->OnTokenReceived(sender, event);
    });
    engine::Log::Info("Messaging initialized");
    // Set last, when both handler ids are held, since OnDestroy passes them on without looking at
    // them.
    isMessagingInitialized = true;
}

void PushMessageController::OnMessageReceived(platform::PushMessaging&, const platform::MessageReceivedEventArgs& event) {
    const platform::PushMessage& message = event.message;
    engine::Log::Info("Received a new message");
    if (message.notification) {
        engine::Log::Info("title: " + message.notification->title);
        engine::Log::Info("body: " + message.notification->body);
        if (message.notification->android)
            engine::Log::Info("android channel_id: " + message.notification->android->channelId);
    }
    if (!message.from.empty()) engine::Log::Info("from: " + message.from);
    if (!message.link.empty()) engine::Log::Info("link: " + message.link);
    if (!message.data.empty()) {
        engine::Log::Info("data:");
        for (const auto& [key, value] : message.data) engine::Log::Info("  " + key + ": " + value);
    }
}

void PushMessageController::OnTokenReceived(platform::PushMessaging&, const platform::TokenReceivedEventArgs&) {
    // The token is this device's secret: only its arrival goes to the log.
    engine::Log::Info("Received Registration Token");
}

// Flips what the service reports now: if the setting is on, false is stored and "False" is logged.
void PushMessageController::ToggleTokenOnInit() {
    platform::PushMessaging& service = Messaging();
    bool enabled = !service.TokenRegistrationOnInitEnabled();
    service.SetTokenRegistrationOnInitEnabled(enabled);
    engine::Log::Info(std::string("Set TokenRegistrationOnInitEnabled to ") + (enabled ? "True" : "False"));
}

void PushMessageController::OnDestroy() {
    if (!isMessagingInitialized) return;
    platform::PushMessaging& service = Messaging();
    service.RemoveMessageReceived(m_MessageHandler);
    service.RemoveTokenReceived(m_TokenHandler);
}

}  // namespace game
