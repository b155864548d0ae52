#pragma once

#include <cstdint>
#include <string>

// The little-endian varint coding the run log and the run trace are written in (ByteReader reads it).
namespace game::byte_writer {

inline void PutVarint(std::string& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>(static_cast<uint8_t>(value) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// Zig-zag: small numbers of either sign stay short.
inline void PutSigned(std::string& out, int64_t value) {
    PutVarint(out, (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63));
}

inline void PutText(std::string& out, const std::string& text) {
    PutVarint(out, text.size());
    out += text;
}

}  // namespace game::byte_writer
