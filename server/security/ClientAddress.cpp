#include "server/security/ClientAddress.h"

#include <algorithm>

namespace server {
namespace {

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool IsTrusted(std::string_view address, const std::vector<std::string>& trustedProxies) {
    return std::find(trustedProxies.begin(), trustedProxies.end(), address) != trustedProxies.end();
}

// An address as a proxy writes it: digits, hex digits, dots and colons, at most the length
// of the longest IPv6 text.
bool LooksLikeAddress(std::string_view text) {
    return !text.empty() && text.size() <= 45 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':';
    });
}

}  // namespace

std::string ClientAddress::Of(const HttpRequest& request, const std::vector<std::string>& trustedProxies) {
    if (trustedProxies.empty() || !request.HasHeader("X-Forwarded-For")) return request.peerAddress;
    // Several X-Forwarded-For lines read as one list, in their order.
    std::string forwarded;
    bool first = true;
    for (const auto& [name, value] : request.headers) {
        if (!HttpHeaders::NamesEqual(name, "X-Forwarded-For")) continue;
        if (!first) forwarded += ',';
        first = false;
        forwarded += value;
    }
    return Resolve(request.peerAddress, forwarded, trustedProxies);
}

std::string ClientAddress::Resolve(std::string_view peer, std::string_view forwardedFor,
                                   const std::vector<std::string>& trustedProxies) {
    if (!IsTrusted(peer, trustedProxies)) return std::string(peer);
    std::string_view rest = forwardedFor;
    std::string_view client = peer;
    while (!rest.empty()) {
        size_t comma = rest.rfind(',');
        std::string_view hop = TrimSpaces(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
        if (!LooksLikeAddress(hop)) break;  // garbage: the last hop we could read stands
        client = hop;
        if (!IsTrusted(hop, trustedProxies)) break;
    }
    return std::string(client);
}

}  // namespace server
