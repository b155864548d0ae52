#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// The previous season's local save, a binary file: little-endian 32-bit integers and floats,
// one-byte booleans, texts as a 7-bit-encoded byte length followed by UTF-8, lists as a
// 32-bit count followed by the elements. The format's version (its first integer) says which
// fields follow. Only the two balances are kept; everything else is skipped.
// Pure and bounds-checked: any input, however short or lying about its lengths, is safe.
class PrevSaveFile {
public:
    static constexpr std::int32_t k_LatestVersion = 12;  // a later version reads as this one

    struct Contents {
        std::optional<std::int32_t> version;
        std::optional<std::int32_t> coins;    // read right after the version
        std::optional<std::int32_t> premium;  // files of version 2 and later
        bool complete = false;  // every field of the version was there
    };

    // Reads as far as the bytes allow; what was read before a fault is kept.
    static Contents Read(std::string_view bytes);

    // A file of `version` (1 to 12) with the two balances and small plausible contents in
    // every other field, for tests and the tarnwick-prevsave tool. Version 1 has no premium.
    static std::string Write(std::int32_t version, std::int32_t coins, std::int32_t premium);
};

}  // namespace game
