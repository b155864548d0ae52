// The previous season's save as the device may hold it: any bytes at all.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/PlayerData/PrevSaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const game::PrevSaveFile::Contents contents = game::PrevSaveFile::Read(bytes);
    // Nothing is read without the version before it, nor the premium without the coins.
    if (contents.coins && !contents.version) __builtin_trap();
    if (contents.premium && !contents.coins) __builtin_trap();
    if (contents.complete && !contents.coins) __builtin_trap();
    return 0;
}
