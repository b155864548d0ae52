#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace server {

// Parsing of what clients send, with a bound on nesting. Deep input is refused while it is
// read, so a value that would take thousands of stack frames to write out again (or to
// compare, or to copy) never exists in the server.
class JsonLimits {
public:
    // Objects and arrays inside each other, the outermost one counting as 1.
    static constexpr int k_MaxDepth = 64;

    // The parsed text; throws ApiError 400 "invalid_json" when it is not JSON and 400
    // "json_too_deep" when it nests deeper than k_MaxDepth.
    static nlohmann::json Parse(std::string_view text);
    static nlohmann::ordered_json ParseOrdered(std::string_view text);

    // The nesting depth of a value already in memory (0 for a scalar), counted without
    // recursion. For values the server makes itself, before they are stored.
    template <class J>
    static int DepthOf(const J& value);
};

}  // namespace server
