// libFuzzer target for the readers of a best run kept with the cloud save (its base64 text)
// and of the run trace inside it: whatever the bytes, each refuses them or gives a value that
// writes out and reads back to the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/Replay/BestRun.h"
#include "game/Replay/RunTrace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto trace = game::RunTrace::Read(bytes)) {
        auto again = game::RunTrace::Read(trace.value().Write());
        if (!again || !(again.value() == trace.value())) std::abort();
    }
    if (auto best = game::BestRun::Read(bytes)) {
        const std::string text = best.value().Write();
        if (text.empty()) std::abort();  // what was read fits where it came from
        auto again = game::BestRun::Read(text);
        if (!again || !(again.value() == best.value())) std::abort();
    }
    return 0;
}
