#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "server/http/HttpRequest.h"
#include "server/http/HttpResponse.h"
#include "server/storage/Records.h"

namespace server {

class Metrics;

// Sees every answered request: counts it in the metrics, gives it a request id (the
// client's X-Request-Id when that is a short plain token, a new one otherwise) that goes
// back in the answer's X-Request-Id, and, when asked, writes one JSON line for it to
// standard output, so that a log collector can follow a request across servers.
class RequestObserver {
public:
    RequestObserver(Metrics& metrics, bool logRequests, std::function<TimeMs()> clock);

    void Answered(std::string_view route, const HttpRequest& request, HttpResponse& response,
                  std::chrono::nanoseconds took);

    static std::string RequestIdOf(const HttpRequest& request);

private:
    Metrics& m_Metrics;
    bool m_LogRequests;
    std::function<TimeMs()> m_Clock;
    std::mutex m_OutputMutex;  // one whole line at a time
};

}  // namespace server
