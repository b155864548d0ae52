#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/http/HttpHeaders.h"

namespace server {

// One request as the API's handlers see it, whatever carried it.
struct HttpRequest {
    std::string method;                                       // "GET", "POST", ... as sent
    std::string target;                                       // path and query as sent
    std::string path;                                         // the target up to "?", still percent-encoded
    std::vector<std::pair<std::string, std::string>> query;   // decoded, in order, repeats kept
    HttpHeaders headers;
    std::string body;
    std::string peerAddress;                                  // "127.0.0.1"
    std::vector<std::string> pathParams;                      // the route's variable segments, decoded
    std::chrono::milliseconds waited{0};                      // how long a Waiting handler has held it

    // A header's first value, "" when it is absent.
    bool HasHeader(std::string_view name) const { return headers.Find(name) != nullptr; }
    std::string Header(std::string_view name) const;

    // The index-th value of a query parameter, "" when there is none.
    bool HasQuery(std::string_view key) const { return QueryCount(key) > 0; }
    std::string Query(std::string_view key, size_t index = 0) const;
    size_t QueryCount(std::string_view key) const;

    // Sets target, path and query from a request target.
    void SetTarget(std::string_view requestTarget);

    // Percent-decoding; plusIsSpace for query strings. A broken escape stays as it is.
    static std::string Decode(std::string_view text, bool plusIsSpace);
};

}  // namespace server
