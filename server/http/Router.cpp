/*
 * Keeps routes as lists of path segments and scans them in the order they were added, so the first
 * that fits both path and method wins. Add splits and checks a pattern once; Resolve splits the
 * request's path the same way and compares segment by segment. Resolve takes no lock and returns a
 * pointer into m_Routes, which a later Add may move, so routes must be added before requests are
 * resolved.
 */
#include "server/http/Router.h"

#include <algorithm>
#include <stdexcept>

namespace server {

namespace {

constexpr std::string_view k_Variable = "([^/]+)";

// "/a/b" -> {"a", "b"}; "/" -> {""}.
std::vector<std::string_view> Split(std::string_view path) {
    // The views point into the caller's text, which must outlive them. Without a leading slash the
    // list is empty; "/a/" gives {"a", ""}.
    std::vector<std::string_view> segments;
    if (path.empty() || path.front() != '/') return segments;
    path.remove_prefix(1);
    for (;;) {
        size_t slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return segments;
}

}  // namespace

void Router::Add(std::string method, std::string_view pattern, Handler handler, Work work) {
    if (m_Observer) {
        std::string label(pattern);
        // "/users/([^/]+)" becomes "/users/{}", one label whatever the variable's value.
        for (size_t at; (at = label.find(k_Variable)) != std::string::npos;) label.replace(at, k_Variable.size(), "{}");
        handler = [inner = std::move(handler), observer = m_Observer, label](const HttpRequest& request,
                                                                             HttpResponse& response) {
            const auto start = std::chrono::steady_clock::now();
            // If the handler throws, the observer is not called.
            inner(request, response);
            if (response.status != 0)  // 0: a long poll with nothing to say yet
                observer(label, request, response, std::chrono::steady_clock::now() - start + request.waited);
        };
    }
    Route route{std::move(method), {}, std::move(handler), work};
    // The variable's own "/" must not split it, so it stands in as one character first.
    std::string marked(pattern);
    for (size_t at; (at = marked.find(k_Variable)) != std::string::npos;) marked.replace(at, k_Variable.size(), "\x01");
    auto segments = Split(marked);
    if (segments.empty()) throw std::logic_error("a route pattern starts with /: " + std::string(pattern));
    // An empty stored segment means a variable, so an empty literal, as in "/" or "/a/", has to be
    // refused or it would match any name.
    for (std::string_view segment : segments) {
        if (segment == "\x01") {
            route.segments.emplace_back();
        } else if (segment.empty() || segment.find_first_of("()[]^$*+?\\|") != std::string_view::npos) {
            throw std::logic_error("a route segment is a name or " + std::string(k_Variable) + ": " +
                                   std::string(pattern));
        } else {
            route.segments.emplace_back(segment);
        }
    }
    m_Routes.push_back(std::move(route));
}

void Router::Get(std::string_view pattern, Handler handler, Work work) { Add("GET", pattern, std::move(handler), work); }
void Router::Post(std::string_view pattern, Handler handler, Work work) {
    Add("POST", pattern, std::move(handler), work);
}
void Router::Put(std::string_view pattern, Handler handler, Work work) { Add("PUT", pattern, std::move(handler), work); }

bool Router::Matches(const Route& route, const std::vector<std::string_view>& segments) {
    if (route.segments.size() != segments.size()) return false;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (route.segments[i].empty()) {
            // A variable needs at least one character: "/users/" does not fit "/users/([^/]+)".
            if (segments[i].empty()) return false;
        } else if (route.segments[i] != segments[i]) {
            return false;
        }
    }
    return true;
}

Router::Resolution Router::Resolve(HttpRequest& request) const {
    const auto segments = Split(request.path);
    // Only the lookup changes; request.method still says HEAD when the handler runs.
    const std::string_view method = request.method == "HEAD" ? std::string_view("GET") : std::string_view(request.method);
    Resolution resolution;
    std::vector<std::string> allowed;
    for (const Route& route : m_Routes) {
        if (!Matches(route, segments)) continue;
        // The scan goes on, since a later route may have the same path with the right method.
        if (route.method != method) {
            if (std::find(allowed.begin(), allowed.end(), route.method) == allowed.end()) allowed.push_back(route.method);
            continue;
        }
        request.pathParams.clear();
        // Decoding comes after the split, so "a%2Fb" stays one segment and arrives as "a/b".
        for (size_t i = 0; i < segments.size(); ++i)
            if (route.segments[i].empty()) request.pathParams.push_back(HttpRequest::Decode(segments[i], false));
        resolution.handler = &route.handler;
        resolution.work = route.work;
        return resolution;
    }
    // A path without a leading slash ends here too: it has no segments, and Add accepts no such
    // route.
    if (allowed.empty()) {
        resolution.status = 404;
        return resolution;
    }
    if (std::find(allowed.begin(), allowed.end(), "GET") != allowed.end()) allowed.push_back("HEAD");
    // Routes added as PUT, then GET, give "GET, HEAD, PUT".
    std::sort(allowed.begin(), allowed.end());
    resolution.status = 405;
    for (const auto& name : allowed) resolution.allow += (resolution.allow.empty() ? "" : ", ") + name;
    return resolution;
}

}  // namespace server
