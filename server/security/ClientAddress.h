#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/http/HttpRequest.h"

namespace server {

// The address a request comes from, for limits per address. Behind a reverse proxy every
// connection comes from the proxy, so the address the proxy names in X-Forwarded-For counts
// instead, but only when the connection comes from a proxy the operator listed: anyone
// else could write any address there.
class ClientAddress {
public:
    // The only place that reads the request.
    static std::string Of(const HttpRequest& request, const std::vector<std::string>& trustedProxies);

    // `peer` is the connection's address, `forwardedFor` the header's text (empty when
    // there is none). Walking the header from its right end, trusted proxies are skipped;
    // the first other address is the client's.
    static std::string Resolve(std::string_view peer, std::string_view forwardedFor,
                               const std::vector<std::string>& trustedProxies);
};

}  // namespace server
