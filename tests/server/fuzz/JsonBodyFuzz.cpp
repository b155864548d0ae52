// libFuzzer target for the JSON bodies the server reads: whatever the bytes, parsing either
// refuses them with an ApiError or gives a value within the depth bound, which writes out
// and reads back to the same value (writing out is where deep input used to crash).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/api/ApiError.h"
#include "server/api/JsonLimits.h"

namespace {

template <class J>
void Check(const J& value) {
    if (server::JsonLimits::DepthOf(value) > server::JsonLimits::k_MaxDepth) std::abort();
    // Cloud saves keep values as this text; it must be JSON of the same value.
    const std::string text = value.dump(-1, ' ', false, J::error_handler_t::replace);
    const J again = J::parse(text);
    if (again.dump(-1, ' ', false, J::error_handler_t::replace) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        Check(server::JsonLimits::Parse(text));
    } catch (const server::ApiError& e) {
        if (e.status() != 400) std::abort();
    }
    try {
        Check(server::JsonLimits::ParseOrdered(text));
    } catch (const server::ApiError&) {
    }
    return 0;
}
