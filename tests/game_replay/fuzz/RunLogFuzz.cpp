// libFuzzer target for the run-log reader: whatever the bytes, it refuses them or gives a log
// that writes out and reads back to the same log.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/Replay/RunLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto read = game::RunLog::Read(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read) return 0;
    auto again = game::RunLog::Read(read.value().Write());
    if (!again || !(again.value() == read.value())) std::abort();
    return 0;
}
