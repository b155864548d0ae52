#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/http/HttpRequest.h"
#include "server/http/HttpResponse.h"

namespace server {

// Finds the handler of a request by method and path. A pattern is a path whose variable
// segments are "([^/]+)" (protocol::routes::k_AnySegment); each matches one whole segment,
// handed to the handler percent-decoded in request.pathParams.
class Router {
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;

    // Where a handler runs: Blocking ones (storage, password hashes) on the worker pool,
    // Quick ones (nothing but memory) on the connection's own I/O thread.
    // Waiting ones (long polls over memory) run like Quick ones, but a handler that leaves
    // the status at 0 has nothing to say yet: it is called again a moment later, with
    // request.waited grown, until it answers; the I/O thread is free in between.
    // Polling ones are long polls over storage: the same, but each call runs on the worker
    // pool, and the calls come further apart, since each asks the database.
    enum class Work { Blocking, Quick, Waiting, Polling };

    struct Resolution {
        const Handler* handler = nullptr;  // null: status says why (404, or 405 with allow)
        Work work = Work::Blocking;
        int status = 0;
        std::string allow;  // the methods the path has, for a 405's Allow
    };

    // Told of every answer a handler added from now on gives, with the route's pattern (each
    // variable segment as "{}") and the time the handler took, a long poll's wait included.
    using Observer = std::function<void(std::string_view route, const HttpRequest&, HttpResponse&,
                                        std::chrono::nanoseconds took)>;
    void Observe(Observer observer) { m_Observer = std::move(observer); }

    void Add(std::string method, std::string_view pattern, Handler handler, Work work = Work::Blocking);
    void Get(std::string_view pattern, Handler handler, Work work = Work::Blocking);
    void Post(std::string_view pattern, Handler handler, Work work = Work::Blocking);
    void Put(std::string_view pattern, Handler handler, Work work = Work::Blocking);

    // Matches request.path and request.method; sets request.pathParams on a match. A HEAD
    // goes to the GET handler of the path (the transport leaves the body out).
    Resolution Resolve(HttpRequest& request) const;

private:
    struct Route {
        std::string method;
        std::vector<std::string> segments;  // an empty string is a variable segment
        Handler handler;
        Work work;
    };

    static bool Matches(const Route& route, const std::vector<std::string_view>& segments);

    std::vector<Route> m_Routes;
    Observer m_Observer;
};

}  // namespace server
