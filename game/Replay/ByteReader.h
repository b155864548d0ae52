#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace game {

// Reads what byte_writer put, stopping at the first byte that does not fit and keeping the
// reason, which names the thing read ("the log ends inside its seed (at byte 12)"). Once it
// has failed every read answers 0 or empty, so a reader can go on without checking each step.
class ByteReader {
public:
    ByteReader(std::string_view bytes, std::string_view thing) : m_Bytes(bytes), m_Thing(thing) {}

    bool ok() const { return m_Error.empty(); }
    const std::string& error() const { return m_Error; }
    bool atEnd() const { return m_At == m_Bytes.size(); }
    size_t remaining() const { return m_Bytes.size() - m_At; }

    void Fail(const std::string& why);
    uint8_t Byte(const char* what);
    // At most 64 bits in ten bytes; a longer or overlong number is refused.
    uint64_t Varint(const char* what);
    uint64_t Bounded(const char* what, uint64_t max);
    int64_t Signed(const char* what, int64_t min, int64_t max);
    // Printable text of at most maxSize bytes.
    std::string Text(const char* what, uint64_t maxSize);
    float Float(const char* what);

private:
    std::string Of(const char* what) const;  // "the log's seed"

    std::string_view m_Bytes;
    std::string_view m_Thing;
    size_t m_At = 0;
    std::string m_Error;
};

}  // namespace game
