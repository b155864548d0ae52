#include "server/api/JsonLimits.h"

#include <utility>
#include <vector>

#include "server/api/ApiError.h"

namespace server {
namespace {

// Thrown from inside the parser's callback, which is the only way to stop it early.
struct TooDeep {};

template <class J>
J ParseWithin(std::string_view text) {
    // The callback sees the depth of the containers around each event: an object or array
    // that starts at depth d is the (d + 1)-th level.
    auto check = [](int depth, typename J::parse_event_t event, J&) {
        if ((event == J::parse_event_t::object_start || event == J::parse_event_t::array_start) &&
            depth >= JsonLimits::k_MaxDepth)
            throw TooDeep{};
        return true;
    };
    try {
        return J::parse(text.begin(), text.end(), check);
    } catch (const TooDeep&) {
        throw ApiError(400, "json_too_deep",
                       "The request body nests objects and lists deeper than " +
                           std::to_string(JsonLimits::k_MaxDepth) + " levels.");
    } catch (const nlohmann::json::exception&) {
        throw ApiError(400, "invalid_json", "The request body is not valid JSON.");
    }
}

}  // namespace

nlohmann::json JsonLimits::Parse(std::string_view text) { return ParseWithin<nlohmann::json>(text); }

nlohmann::ordered_json JsonLimits::ParseOrdered(std::string_view text) {
    return ParseWithin<nlohmann::ordered_json>(text);
}

template <class J>
int JsonLimits::DepthOf(const J& value) {
    int deepest = 0;
    std::vector<std::pair<const J*, int>> open{{&value, 0}};
    while (!open.empty()) {
        auto [current, depth] = open.back();
        open.pop_back();
        if (!current->is_structured()) continue;
        deepest = std::max(deepest, depth + 1);
        for (const auto& child : *current) open.emplace_back(&child, depth + 1);
    }
    return deepest;
}

template int JsonLimits::DepthOf(const nlohmann::json&);
template int JsonLimits::DepthOf(const nlohmann::ordered_json&);

}  // namespace server
