#include "platform/http/WebRequest.h"

#include <httplib.h>

#include <mutex>

#include "engine/async/WorkerPool.h"
#include "platform/http/HttpClient.h"

namespace platform {

// Shared with the worker, so that dropping the request while it runs is safe.
struct WebRequest::State {
    mutable std::mutex mutex;
    bool started = false;
    bool done = false;
    Result result = Result::InProgress;
    long status = 0;
    std::string error;
    std::string body;
};

namespace {

struct Outcome {
    WebRequest::Result result = WebRequest::Result::Success;
    long status = 0;
    std::string error;
    std::string body;
};

std::string StatusText(int status) {
    const char* reason = "";
    switch (status) {
        case 400: reason = " Bad Request"; break;
        case 401: reason = " Unauthorized"; break;
        case 403: reason = " Forbidden"; break;
        case 404: reason = " Not Found"; break;
        case 429: reason = " Too Many Requests"; break;
        case 500: reason = " Internal Server Error"; break;
        case 502: reason = " Bad Gateway"; break;
        case 503: reason = " Service Unavailable"; break;
        case 504: reason = " Gateway Timeout"; break;
        default: break;
    }
    return "HTTP/1.1 " + std::to_string(status) + reason;
}

// The blocking part, on a worker thread.
Outcome Fetch(const std::string& url, std::chrono::milliseconds timeout) {
    Outcome outcome;
    try {
        auto [base, target] = HttpClient::SplitUrl(url);
        httplib::Client client(base);
        client.set_connection_timeout(timeout);
        client.set_read_timeout(timeout);
        client.set_write_timeout(timeout);
        client.set_follow_location(true);
        client.set_tcp_nodelay(true);
        auto answer = client.Get(target);
        if (!answer) {
            outcome.result = WebRequest::Result::ConnectionError;
            outcome.error = httplib::to_string(answer.error());
        } else {
            outcome.status = answer->status;
            outcome.body = std::move(answer->body);
            if (outcome.status < 200 || outcome.status >= 300) {
                outcome.result = WebRequest::Result::ProtocolError;
                outcome.error = StatusText(answer->status);
            }
        }
    } catch (const std::exception& e) {
        outcome.result = WebRequest::Result::DataProcessingError;
        outcome.error = e.what();
    }
    return outcome;
}

template <class State>
void Publish(State& state, Outcome outcome) {
    std::lock_guard lock(state.mutex);
    state.result = outcome.result;
    state.status = outcome.status;
    state.error = std::move(outcome.error);
    state.body = std::move(outcome.body);
    state.done = true;
}

}  // namespace

WebRequest::WebRequest(std::string url, std::chrono::milliseconds timeout)
    : m_Url(std::move(url)), m_Timeout(timeout), m_State(std::make_shared<State>()) {}

WebRequest::~WebRequest() = default;

bool WebRequest::MarkStarted() {
    std::lock_guard lock(m_State->mutex);
    if (m_State->started) return false;
    m_State->started = true;
    return true;
}

void WebRequest::SendWebRequest() {
    if (!MarkStarted()) return;
    engine::WorkerPool::Instance().Submit(
        [state = m_State, url = m_Url, timeout = m_Timeout] { Publish(*state, Fetch(url, timeout)); });
}

engine::Task<void> WebRequest::SendAsync() {
    if (!MarkStarted()) {
        // Sent already by SendWebRequest: look again each time the main thread comes round.
        while (!IsDone()) co_await engine::YieldToMainThread{};
        co_return;
    }
    auto state = m_State;
    std::string url = m_Url;
    auto timeout = m_Timeout;
    Outcome outcome = co_await engine::RunOnWorker([u = &url, timeout] { return Fetch(*u, timeout); });
    Publish(*state, std::move(outcome));
}

bool WebRequest::IsDone() const {
    std::lock_guard lock(m_State->mutex);
    return m_State->done;
}

WebRequest::Result WebRequest::GetResult() const {
    std::lock_guard lock(m_State->mutex);
    return m_State->result;
}

long WebRequest::ResponseCode() const {
    std::lock_guard lock(m_State->mutex);
    return m_State->status;
}

std::string WebRequest::Error() const {
    std::lock_guard lock(m_State->mutex);
    return m_State->error;
}

std::string WebRequest::Text() const {
    std::lock_guard lock(m_State->mutex);
    return m_State->body;
}

}  // namespace platform
