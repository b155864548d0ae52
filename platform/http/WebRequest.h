#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "engine/async/Task.h"
#include "platform/http/HttpClient.h"

namespace platform {

// One HTTP GET of a whole address (the remote permission document), made with an
// HttpClient of its own. Send it, then either look at isDone() once per frame or await
// SendAsync(); the result, status code, error text and body can be read once it is done.
// The request runs on a worker thread with a time limit, and may be dropped while it runs.
class WebRequest {
public:
    using Result = HttpResult;

    explicit WebRequest(std::string url, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Starts the request; a second call does nothing.
    void SendWebRequest();
    // Starts the request and completes on the main thread when it is done.
    engine::Task<void> SendAsync();

    // Whether it is done and, once it is, what came back.
    bool isDone() const;
    Result result() const;
    long responseCode() const;  // 0 when no answer arrived
    std::string error() const;  // empty on success
    std::string text() const;   // the body as text
    const std::string& url() const { return m_Url; }

private:
    struct State;
    bool MarkStarted();

    std::string m_Url;
    std::chrono::milliseconds m_Timeout;
    std::shared_ptr<State> m_State;
};

}  // namespace platform
