// libFuzzer target: bytes off the network into the request parser and the router, fed in
// two pieces as a socket would hand them over, with small limits so that every refusal is
// reached quickly. A crash, a leak, undefined behaviour or a limit that does not hold fails.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>

#include "server/http/RequestParser.h"
#include "server/http/Router.h"

namespace {

const server::Router& Routes() {
    static const server::Router router = [] {
        server::Router r;
        auto nothing = [](const server::HttpRequest&, server::HttpResponse&) {};
        r.Get("/v1/health", nothing);
        r.Put("/v1/cloudsave/items", nothing);
        r.Get("/v1/cloudsave/items", nothing);
        r.Post("/v1/leaderboards/([^/]+)/scores", nothing);
        r.Get("/v1/leaderboards/([^/]+)/tiers/([^/]+)/scores", nothing);
        return r;
    }();
    return router;
}

void Check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    server::RequestParser::Limits limits;
    limits.maxHeaders = 16;
    limits.maxHeadBytes = 1024;
    limits.maxBodyBytes = 2048;
    server::RequestParser parser(limits);
    parser.eager(true);

    // The first byte says where the input splits into its two reads.
    const std::size_t split = data[0] % size;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string pending;
    boost::beast::error_code error;
    for (std::string_view piece : {input.substr(0, split), input.substr(std::min(split, input.size()))}) {
        pending.append(piece);
        while (!pending.empty() && !parser.is_done()) {
            std::size_t used = parser.put(boost::asio::buffer(pending), error);
            pending.erase(0, used);
            if (error == boost::beast::http::error::need_more) {
                error = {};
                break;
            }
            if (error) break;
        }
        if (error) break;
    }

    server::HttpRequest& request = parser.request();
    Check(request.headers.size() <= limits.maxHeaders);
    Check(request.body.size() <= limits.maxBodyBytes);
    if (error) {
        const int status = parser.RefusalStatus(error);
        Check(status == 400 || status == 413 || status == 415 || status == 431 || status == 501);
    }
    if (parser.is_header_done()) {
        auto resolution = Routes().Resolve(request);
        Check(resolution.handler != nullptr || resolution.status == 404 || resolution.status == 405);
        for (const auto& entry : request.query) Check(request.QueryCount(entry.first) >= 1);
        (void)request.Header("Authorization");
    }
    return 0;
}
