/*
 * Reads values one after another from m_Bytes, with m_At as the position. The first failure is
 * kept in m_Error and later reads give zero or empty text, so a caller can read several fields in
 * a row and check ok() afterwards.
 */
#include "game/Replay/ByteReader.h"

#include <bit>

namespace game {

std::string ByteReader::Of(const char* what) const { return "the " + std::string(m_Thing) + "'s " + what; }

void ByteReader::Fail(const std::string& why) {
    if (m_Error.empty()) m_Error = why + " (at byte " + std::to_string(m_At) + ")";
}

uint8_t ByteReader::Byte(const char* what) {
    if (!ok()) return 0;
    if (m_At >= m_Bytes.size()) {
        Fail("the " + std::string(m_Thing) + " ends inside its " + what);
        return 0;
    }
    return static_cast<uint8_t>(m_Bytes[m_At++]);
}

uint64_t ByteReader::Varint(const char* what) {
    uint64_t value = 0;
    // Seven bits per byte, lowest group first, with the top bit meaning that more follows: AC 02
    // gives 44 + (2 << 7) = 300.
    for (int shift = 0; shift < 64 && ok(); shift += 7) {
        const uint8_t byte = Byte(what);
        value |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return value;
    }
    // Also reached when the reader had failed before the call; Fail then keeps the earlier
    // message.
    Fail(Of(what) + " is too long a number");
    return 0;
}

uint64_t ByteReader::Bounded(const char* what, uint64_t max) {
    const uint64_t value = Varint(what);
    if (ok() && value > max) Fail(Of(what) + " is " + std::to_string(value) + ", more than " + std::to_string(max));
    return ok() ? value : 0;
}

int64_t ByteReader::Signed(const char* what, int64_t min, int64_t max) {
    const uint64_t raw = Varint(what);
    // The lowest bit carries the sign, which keeps small negatives short: raw 4 gives 2, raw 3
    // gives 1 ^ -1 = -2.
    const int64_t value = static_cast<int64_t>(raw >> 1) ^ -static_cast<int64_t>(raw & 1);
    if (ok() && (value < min || value > max)) Fail(Of(what) + " is out of range");
    return ok() ? value : 0;
}

std::string ByteReader::Text(const char* what, uint64_t maxSize) {
    const uint64_t size = Bounded(what, maxSize);
    if (!ok()) return {};
    if (remaining() < size) {
        Fail("the " + std::string(m_Thing) + " ends inside its " + what);
        return {};
    }
    std::string text(m_Bytes.substr(m_At, size));
    m_At += size;
    // The unsigned type matters: bytes from 0x80 up, as in UTF-8, would be negative in a signed
    // char and count as below 0x20.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) Fail(Of(what) + " holds a control character");
    return text;
}

float ByteReader::Float(const char* what) {
    uint32_t bits = 0;
    // Lowest byte first: 00 00 80 3F becomes 0x3F800000, which is 1.0.
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(Byte(what)) << (8 * i);
    return std::bit_cast<float>(bits);
}

}  // namespace game
