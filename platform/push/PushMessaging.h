#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/async/Task.h"
#include "platform/push/PushMessage.h"
#include "platform/services/PlatformServices.h"

namespace platform {

// The push-messaging service of a device. Once a handler is added (and automatic token
// registration is on) the device registers with the game server, raises the token event,
// and waits for its messages by long polling, each wait bounded; messages and tokens are
// raised on the main thread, to the handlers added at that moment. Shutdown (or the
// destructor) cancels the wait in flight and ends the poller.
class PushMessaging {
public:
    using MessageHandler = std::function<void(PushMessaging& sender, const MessageReceivedEventArgs& event)>;
    using TokenHandler = std::function<void(PushMessaging& sender, const TokenReceivedEventArgs& event)>;
    using HandlerId = std::uint64_t;

    // The service the game uses, on PlatformServices::Instance().
    static PushMessaging& Instance();

    explicit PushMessaging(PlatformServices& services);
    ~PushMessaging();
    PushMessaging(const PushMessaging&) = delete;
    PushMessaging& operator=(const PushMessaging&) = delete;

    // Available only when the platform layer is set up and the server answers.
    engine::Task<DependencyStatus> CheckAndFixDependenciesAsync();

    HandlerId AddMessageReceived(MessageHandler handler);
    void RemoveMessageReceived(HandlerId id);
    HandlerId AddTokenReceived(TokenHandler handler);
    void RemoveTokenReceived(HandlerId id);

    bool TokenRegistrationOnInitEnabled() const { return m_AutoInit; }
    // Turning it on with handlers added starts the service.
    void SetTokenRegistrationOnInitEnabled(bool enabled);

    // How long one wait on the server may last (at most 30 s there); for tests.
    void SetWait(std::chrono::milliseconds wait) { m_Wait = wait; }
    bool isRunning() const { return m_Poller != nullptr; }

    void Shutdown();

private:
    struct Poller;
    void StartIfWanted();
    void DeliverMessage(const PushMessage& message);
    void DeliverToken(const std::string& token);

    PlatformServices& m_Services;
    bool m_AutoInit = true;
    std::chrono::milliseconds m_Wait{20000};
    HandlerId m_NextId = 1;
    std::vector<std::pair<HandlerId, MessageHandler>> m_MessageHandlers;
    std::vector<std::pair<HandlerId, TokenHandler>> m_TokenHandlers;
    std::shared_ptr<Poller> m_Poller;
};

}  // namespace platform
