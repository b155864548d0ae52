/*
 * Once a request has its response, Answered records it in the metrics, settles its id, sets the
 * response header and, if logging is on, writes the log line. The id is computed once per answer,
 * because RequestIdOf draws a new random one at each call when the client's cannot be kept.
 */
#include "server/observe/RequestObserver.h"

#include <sodium.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "server/observe/Metrics.h"

namespace server {

RequestObserver::RequestObserver(Metrics& metrics, bool logRequests, std::function<TimeMs()> clock)
    : m_Metrics(metrics), m_LogRequests(logRequests), m_Clock(std::move(clock)) {}

std::string RequestObserver::RequestIdOf(const HttpRequest& request) {
    // A load balancer's id is kept so its logs and ours meet; anything else is replaced,
    // since it goes into log lines and a header.
    const std::string given = request.Header("X-Request-Id");
    // An absent or empty id, one over 64 characters, or one with a space, quote or line break
    // fails here and is replaced.
    bool plain = !given.empty() && given.size() <= 64;
    for (char c : given)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.');
    if (plain) return given;
    unsigned char bytes[8];
    randombytes_buf(bytes, sizeof bytes);
    // Eight random bytes become 16 hex digits, and the extra char holds the terminating zero that
    // sodium_bin2hex writes.
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

void RequestObserver::Answered(std::string_view route, const HttpRequest& request, HttpResponse& response,
                               std::chrono::nanoseconds took) {
    m_Metrics.RecordRequest(route, request.method, response.status, took);
    const std::string id = RequestIdOf(request);
    response.SetHeader("X-Request-Id", id);
    if (!m_LogRequests) return;
    // The path, not the target: query strings may carry what players typed.
    const nlohmann::json line{{"time", m_Clock()},
                              {"requestId", id},
                              {"method", request.method},
                              {"route", route},
                              {"path", request.path},
                              {"status", response.status},
                              {"ms", std::chrono::duration<double, std::milli>(took).count()},
                              {"peer", request.peerAddress}};
    // An indent of -1 keeps the JSON on one line. The replace handler turns invalid UTF-8 into
    // U+FFFD; the default one would throw on it.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(m_OutputMutex);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace server
