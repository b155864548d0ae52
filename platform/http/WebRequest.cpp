#include "platform/http/WebRequest.h"

#include <mutex>

#include "engine/async/WorkerPool.h"

namespace platform {

// Shared with the worker, so that dropping the request while it runs is safe.
struct WebRequest::State {
    mutable std::mutex mutex;
    bool started = false;
    bool done = false;
    HttpResponse response;

    void Publish(HttpResponse answer) {
        std::lock_guard lock(mutex);
        response = std::move(answer);
        done = true;
    }
};

namespace {

// The blocking part, on a worker thread. An address HttpClient cannot use is a
// DataProcessingError like any other request that could not be made.
HttpResponse Fetch(const std::string& url, std::chrono::milliseconds timeout) {
    try {
        auto [base, target] = HttpClient::SplitUrl(url);
        HttpClient client(base, HttpClient::Timeouts{timeout, timeout, timeout}, HttpClient::Redirects::Follow);
        return client.Send(HttpRequest("GET", target));
    } catch (const std::exception& e) {
        HttpResponse failed;
        failed.result = HttpResult::DataProcessingError;
        failed.error = e.what();
        return failed;
    }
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
        [state = m_State, url = m_Url, timeout = m_Timeout] { state->Publish(Fetch(url, timeout)); });
}

engine::Task<void> WebRequest::SendAsync() {
    if (!MarkStarted()) {
        // Sent already by SendWebRequest: look again each time the main thread comes round.
        while (!isDone()) co_await engine::YieldToMainThread{};
        co_return;
    }
    auto state = m_State;
    std::string url = m_Url;
    auto timeout = m_Timeout;
    HttpResponse response = co_await engine::RunOnWorker([u = &url, timeout] { return Fetch(*u, timeout); });
    state->Publish(std::move(response));
}

bool WebRequest::isDone() const {
    std::lock_guard lock(m_State->mutex);
    return m_State->done;
}

WebRequest::Result WebRequest::result() const {
    std::lock_guard lock(m_State->mutex);
    return m_State->response.result;
}

long WebRequest::responseCode() const {
    std::lock_guard lock(m_State->mutex);
    return m_State->response.status;
}

std::string WebRequest::error() const {
    std::lock_guard lock(m_State->mutex);
    return m_State->response.error;
}

std::string WebRequest::text() const {
    std::lock_guard lock(m_State->mutex);
    return m_State->response.body;
}

}  // namespace platform
