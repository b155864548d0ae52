#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
class Client;
}

namespace platform {

struct HttpRequest {
    HttpRequest() = default;
    HttpRequest(std::string method_, std::string target_, std::string body_ = {}, std::string bearerToken_ = {})
        : method(std::move(method_)), target(std::move(target_)), body(std::move(body_)),
          bearerToken(std::move(bearerToken_)) {}

    std::string method = "GET";  // GET, POST, PUT, DELETE
    std::string target;          // path and query, for example "/v1/cloudsave/items?keys=saveData"
    std::string body;            // JSON text; empty for none
    std::string bearerToken;     // empty: no Authorization header
};

// How a request ended; the one vocabulary of every HTTP call, WebRequest's included.
enum class HttpResult {
    InProgress,           // not sent, or no answer yet
    Success,              // a 2xx answer
    ConnectionError,      // no answer: refused, unreachable, timed out
    ProtocolError,        // an answer with an error status
    DataProcessingError,  // the address or the request could not be used
};

struct HttpResponse {
    HttpResult result = HttpResult::InProgress;
    int status = 0;     // 0 when no answer arrived
    std::string body;
    std::string error;  // empty on success: why no answer arrived, or the error status line

    bool ok() const { return result == HttpResult::Success; }
};

// A blocking HTTP client for one server, meant for worker threads: any number of threads
// may send at once. Connections are kept open and reused; every request has time limits
// for connecting, sending and waiting for the answer.
class HttpClient {
public:
    struct Timeouts {
        std::chrono::milliseconds connect{5000};
        std::chrono::milliseconds read{15000};
        std::chrono::milliseconds write{15000};
    };

    // Whether a redirect to another address is followed (the remote document may move) or
    // handed back as the answer (the game server's API never redirects).
    enum class Redirects { Return, Follow };

    // `baseUrl` is "http://host:port" or "https://host:port"; throws std::invalid_argument
    // for anything else.
    HttpClient(std::string baseUrl, Timeouts timeouts, Redirects redirects = Redirects::Return);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Never throws for network trouble: that comes back as ConnectionError, status 0 and an
    // error text. Throws std::invalid_argument for a method it does not know.
    HttpResponse Send(const HttpRequest& request);

    const std::string& baseUrl() const { return m_BaseUrl; }

    // Ends the requests in flight at once (their Send answers a ConnectionError) and refuses
    // every later one: for a client that waits long on the server, shut down from another thread.
    void Cancel();

    // Percent-encoding for a path segment or a query value.
    static std::string Encode(std::string_view text);
    // Splits "http://host:port/path?query" into "http://host:port" and "/path?query".
    // Throws std::invalid_argument when it is not an http or https address.
    static std::pair<std::string, std::string> SplitUrl(const std::string& url);

private:
    std::unique_ptr<httplib::Client> Take();
    void Give(std::unique_ptr<httplib::Client> client);

    std::string m_BaseUrl;
    Timeouts m_Timeouts;
    Redirects m_Redirects;
    std::mutex m_Mutex;
    struct IdleConnection {
        std::unique_ptr<httplib::Client> client;
        std::chrono::steady_clock::time_point since;
    };
    std::vector<IdleConnection> m_Idle;  // open connections for reuse, newest last
    std::vector<httplib::Client*> m_InFlight;
    bool m_Cancelled = false;
};

}  // namespace platform
