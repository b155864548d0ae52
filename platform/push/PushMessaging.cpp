/*
 * Receives push messages by long polling on a background thread and raises them as events. A
 * poller starts once auto-start is on, a handler is present and the platform services are
 * initialised. Its thread registers the device, then uses the returned token for one wait request
 * after another. Tokens and messages cross over through the main-thread queue, so the thread never
 * touches the handler lists. After Shutdown, adding a handler can start a new poller.
 */
#include "platform/push/PushMessaging.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/async/MainThreadQueue.h"
#include "engine/log/Log.h"
#include "platform/http/HttpClient.h"
#include "protocol/Fields.h"
#include "protocol/Routes.h"

namespace platform {

namespace fields = protocol::fields;
using Json = nlohmann::json;

namespace {

constexpr std::chrono::seconds k_MaxBackoff{5};

// A key that is missing or holds something other than a string reads as empty, so malformed input
// does not throw here.
std::string Text(const Json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

PushMessage ReadMessage(const Json& json) {
    PushMessage message;
    message.from = Text(json, fields::k_From);
    message.link = Text(json, fields::k_Link);
    if (auto part = json.find(fields::k_Notification); part != json.end() && part->is_object()) {
        PushMessage::Notification notification{Text(*part, fields::k_Title), Text(*part, fields::k_Body), std::nullopt};
        if (auto android = part->find(fields::k_Android); android != part->end() && android->is_object())
            notification.android = PushMessage::AndroidNotificationParams{Text(*android, fields::k_ChannelId)};
        message.notification = std::move(notification);
    }
    // Data values that are not strings are dropped: {"a":"1","b":2} leaves only a.
    if (auto data = json.find(fields::k_Data); data != json.end() && data->is_object())
        for (const auto& [key, value] : data->items())
            if (value.is_string()) message.data[key] = value.get<std::string>();
    return message;
}

}  // namespace

// The thread uses this through a raw pointer, so the owner must join it before letting go; queued
// events hold only a weak reference and do not keep it alive.
struct PushMessaging::Poller {
    std::atomic<bool> stop{false};
    std::unique_ptr<HttpClient> http;
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;

    // Sleeps a while unless told to stop; false when it was.
    bool Pause(std::chrono::milliseconds pause) {
        std::unique_lock lock(mutex);
        // wait_for returns the predicate's value, so a stop set before the sleep begins answers
        // false at once, and a spurious wake does not cut the pause short.
        return !wake.wait_for(lock, pause, [this] { return stop.load(); });
    }
};

PushMessaging& PushMessaging::Instance() {
    static PushMessaging messaging(PlatformServices::Instance());
    return messaging;
}

PushMessaging::PushMessaging(PlatformServices& services) : m_Services(services) {}

PushMessaging::~PushMessaging() { Shutdown(); }

engine::Task<DependencyStatus> PushMessaging::CheckAndFixDependenciesAsync() {
    if (!m_Services.isInitialized()) co_return DependencyStatus::UnavailableNotConfigured;
    HttpResponse answer;
    try {
        answer = co_await m_Services.Send(HttpRequest("GET", "/v1/health"), false);
    } catch (const std::exception&) {
        co_return DependencyStatus::UnavailableOther;
    }
    if (answer.ok()) co_return DependencyStatus::Available;
    // An error status such as 503 still means the server was reached, so only a missing answer
    // counts as unreachable.
    co_return answer.result == HttpResult::ConnectionError ? DependencyStatus::UnavailableUnreachable
                                                           : DependencyStatus::UnavailableOther;
}

PushMessaging::HandlerId PushMessaging::AddMessageReceived(MessageHandler handler) {
    m_MessageHandlers.emplace_back(m_NextId, std::move(handler));
    StartIfWanted();
    return m_NextId++;
}

void PushMessaging::RemoveMessageReceived(HandlerId id) {
    std::erase_if(m_MessageHandlers, [id](const auto& entry) { return entry.first == id; });
}

PushMessaging::HandlerId PushMessaging::AddTokenReceived(TokenHandler handler) {
    m_TokenHandlers.emplace_back(m_NextId, std::move(handler));
    StartIfWanted();
    return m_NextId++;
}

void PushMessaging::RemoveTokenReceived(HandlerId id) {
    std::erase_if(m_TokenHandlers, [id](const auto& entry) { return entry.first == id; });
}

void PushMessaging::SetTokenRegistrationOnInitEnabled(bool enabled) {
    m_AutoInit = enabled;
    StartIfWanted();
}

void PushMessaging::DeliverMessage(const PushMessage& message) {
    // A copy, so that a handler may remove itself or another one.
    auto handlers = m_MessageHandlers;
    // A handler removed by an earlier one during this loop still gets this message; one added
    // meanwhile does not.
    for (const auto& [id, handler] : handlers) handler(*this, MessageReceivedEventArgs{message});
}

void PushMessaging::DeliverToken(const std::string& token) {
    auto handlers = m_TokenHandlers;
    for (const auto& [id, handler] : handlers) handler(*this, TokenReceivedEventArgs{token});
}

void PushMessaging::StartIfWanted() {
    // Clearing the flag or removing the last handler only keeps a new poller from starting; a
    // running one goes on until Shutdown.
    if (m_Poller || !m_AutoInit || (m_MessageHandlers.empty() && m_TokenHandlers.empty())) return;
    if (!m_Services.isInitialized()) {
        engine::Log::Warning("Push messaging cannot start: the platform services are not initialised.");
        return;
    }
    auto poller = std::make_shared<Poller>();
    HttpClient::Timeouts timeouts;
    timeouts.read = m_Wait + std::chrono::seconds(10);  // the server holds each wait that long at most
    poller->http = std::make_unique<HttpClient>(m_Services.ServerUrl(), timeouts);
    // Messages to the signed-in player reach this device; without a session only those to all do.
    std::string session = m_Services.Session().token();
    std::string waitTarget = std::string(protocol::routes::k_PushMessages) + "?" + fields::k_WaitMs + "=" +
                             std::to_string(m_Wait.count());
    // The session and target are copied in, so the thread reads no member of the owner; a later
    // sign-in is not seen until a new poller starts.
    poller->thread = std::thread([poller = poller.get(), owner = this, session, waitTarget,
                                  keep = std::weak_ptr<Poller>(poller)] {
        auto post = [&](std::function<void(PushMessaging&)> work) {
            engine::MainThreadQueue::Instance().Post([keep, owner, work = std::move(work)] {
                // Shutdown sets stop on the main thread before the owner can go.
                if (auto alive = keep.lock(); alive && !alive->stop) work(*owner);
            });
        };
        std::string token;
        // Failed tries wait 250, 500, 1000, 2000, 4000 and then 5000 ms; a successful wait
        // request, not a registration, resets this.
        std::chrono::milliseconds backoff{250};
        while (!poller->stop) {
            if (token.empty()) {
                HttpResponse answer = poller->http->Send(HttpRequest("POST", protocol::routes::k_PushDevices, "{}", session));
                if (poller->stop) break;
                // With exceptions off, bad JSON yields a discarded value that is no object, so the
                // token stays empty and registration is retried; an exception escaping the thread
                // would end the process.
                Json body = answer.ok() ? Json::parse(answer.body, nullptr, false) : Json();
                if (body.is_object()) token = Text(body, fields::k_RegistrationToken);
                if (token.empty()) {
                    engine::Log::Warning("Push messaging could not register this device: " + answer.error);
                    if (!poller->Pause(backoff)) break;
                    backoff = std::min<std::chrono::milliseconds>(backoff * 2, k_MaxBackoff);
                    continue;
                }
                post([token](PushMessaging& self) { self.DeliverToken(token); });
            }
            HttpResponse answer = poller->http->Send(HttpRequest("GET", waitTarget, "", token));
            if (poller->stop) break;
            if (answer.ok()) {
                backoff = std::chrono::milliseconds(250);
                Json body = Json::parse(answer.body, nullptr, false);
                if (body.is_object() && body.contains(fields::k_Messages) && body[fields::k_Messages].is_array())
                    for (const Json& item : body[fields::k_Messages])
                        if (item.is_object())
                            post([message = ReadMessage(item)](PushMessaging& self) { self.DeliverMessage(message); });
                // Asks again without a pause, even when no messages came: the server's hold on
                // each request paces the loop.
                continue;
            }
            if (answer.status == 401) {
                token.clear();  // the server no longer knows this device: register anew
                continue;
            }
            if (!poller->Pause(backoff)) break;
            backoff = std::min<std::chrono::milliseconds>(backoff * 2, k_MaxBackoff);
        }
    });
    m_Poller = std::move(poller);
}

void PushMessaging::Shutdown() {
    if (!m_Poller) return;
    {
        // Holding the mutex closes the gap between Pause testing stop and falling asleep, in which
        // the notification would be lost.
        std::lock_guard lock(m_Poller->mutex);
        m_Poller->stop = true;
    }
    m_Poller->wake.notify_all();
    // Breaks off a wait request in progress, so that the join does not last until the server
    // answers or the read limit passes.
    m_Poller->http->Cancel();
    if (m_Poller->thread.joinable()) m_Poller->thread.join();
    m_Poller.reset();
}

}  // namespace platform
