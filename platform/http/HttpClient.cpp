#include "platform/http/HttpClient.h"

#include <httplib.h>

#include <algorithm>
#include <stdexcept>

#include "engine/base/NoSigPipe.h"

namespace platform {
namespace {

constexpr size_t k_MaxIdleConnections = 8;
// A connection idle for longer is not reused: the server may be closing it at that very
// moment (servers close idle connections after a few seconds).
constexpr auto k_MaxIdleTime = std::chrono::seconds(1);

// The status line WebRequest has always reported as the error of an error status.
std::string StatusLine(int status) {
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

}  // namespace

std::pair<std::string, std::string> HttpClient::SplitUrl(const std::string& url) {
    size_t scheme = url.find("://");
    std::string prefix = scheme == std::string::npos ? std::string() : url.substr(0, scheme);
    if (prefix != "http" && prefix != "https")
        throw std::invalid_argument("\"" + url + "\" is not an http:// or https:// address");
    size_t pathStart = url.find_first_of("/?", scheme + 3);
    std::string base = url.substr(0, pathStart);
    if (base.size() <= scheme + 3) throw std::invalid_argument("\"" + url + "\" names no host");
    std::string target = pathStart == std::string::npos ? "/" : url.substr(pathStart);
    if (target.front() == '?') target = "/" + target;
    return {base, target};
}

HttpClient::HttpClient(std::string baseUrl, Timeouts timeouts, Redirects redirects)
    : m_Timeouts(timeouts), m_Redirects(redirects) {
    auto [base, target] = SplitUrl(baseUrl);
    if (target != "/") throw std::invalid_argument("the server address \"" + baseUrl + "\" must not have a path");
    m_BaseUrl = base;
}

HttpClient::~HttpClient() = default;

std::unique_ptr<httplib::Client> HttpClient::Take() {
    {
        std::lock_guard lock(m_Mutex);
        auto now = std::chrono::steady_clock::now();
        while (!m_Idle.empty()) {
            IdleConnection idle = std::move(m_Idle.back());
            m_Idle.pop_back();
            if (now - idle.since < k_MaxIdleTime) return std::move(idle.client);
        }
    }
    auto client = std::make_unique<httplib::Client>(m_BaseUrl);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);  // headers and body leave at once, not 40 ms apart
    client->set_connection_timeout(m_Timeouts.connect);
    client->set_read_timeout(m_Timeouts.read);
    client->set_write_timeout(m_Timeouts.write);
    client->set_follow_location(m_Redirects == Redirects::Follow);
    return client;
}

void HttpClient::Give(std::unique_ptr<httplib::Client> client) {
    std::lock_guard lock(m_Mutex);
    if (!m_Cancelled && m_Idle.size() < k_MaxIdleConnections) m_Idle.push_back({std::move(client), std::chrono::steady_clock::now()});
}

void HttpClient::Cancel() {
    std::lock_guard lock(m_Mutex);
    m_Cancelled = true;
    m_Idle.clear();
    for (httplib::Client* client : m_InFlight) client->stop();
}

HttpResponse HttpClient::Send(const HttpRequest& request) {
    auto client = Take();
    {
        std::lock_guard lock(m_Mutex);
        if (m_Cancelled) {
            HttpResponse response;
            response.result = HttpResult::ConnectionError;
            response.error = "Cancelled";
            return response;
        }
        m_InFlight.push_back(client.get());
    }
    // Cancel stops only requests it can still see in flight.
    struct Leave {
        HttpClient& owner;
        httplib::Client* client;
        ~Leave() {
            std::lock_guard lock(owner.m_Mutex);
            std::erase(owner.m_InFlight, client);
        }
    } leave{*this, client.get()};
    // A request whose connection closes while it is written (the server went, or Cancel shut it)
    // must fail as that request, not end the game with a broken-pipe signal. The library is
    // built apart, with its own send flags, so the signal is held off this thread meanwhile.
    const engine::NoSigPipe quiet;
    httplib::Headers headers{{"Accept", "application/json"}};
    if (!request.bearerToken.empty()) headers.emplace("Authorization", "Bearer " + request.bearerToken);
    const std::string contentType = "application/json";
    httplib::Result result{nullptr, httplib::Error::Unknown};
    if (request.method == "GET") result = client->Get(request.target, headers);
    else if (request.method == "POST") result = client->Post(request.target, headers, request.body, contentType);
    else if (request.method == "PUT") result = client->Put(request.target, headers, request.body, contentType);
    else if (request.method == "DELETE") result = client->Delete(request.target, headers, request.body, contentType);
    else throw std::invalid_argument("unsupported HTTP method " + request.method);

    HttpResponse response;
    if (!result) {
        response.result = HttpResult::ConnectionError;
        response.error = httplib::to_string(result.error());
        return response;  // the connection is dropped with its client
    }
    response.status = result->status;
    response.body = std::move(result->body);
    if (response.status >= 200 && response.status < 300) {
        response.result = HttpResult::Success;
    } else {
        response.result = HttpResult::ProtocolError;
        response.error = StatusLine(response.status);
    }
    Give(std::move(client));
    return response;
}

std::string HttpClient::Encode(std::string_view text) {
    static constexpr char k_Hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += k_Hex[c >> 4];
            out += k_Hex[c & 15];
        }
    }
    return out;
}

}  // namespace platform
