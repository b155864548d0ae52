/*
 * Walks the bytes of an old save from front to back to pull out two balances, and builds such
 * files for fixtures. Reader moves a cursor and reports failure instead of reading past the end.
 * Read chains its calls in field order, since each field's place depends on the lengths before it,
 * and leaves at the first failure. Writer appends the same encodings, and Write lays out the
 * fields Read expects, so the two must change together.
 */
#include "game/PlayerData/PrevSaveFile.h"

#include <algorithm>
#include <cstring>

namespace game {

namespace {

// A cursor over the bytes; every read says whether the bytes were there.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_Bytes(bytes) {}

    // The lowest byte comes first, so the loop runs from b[3] down to b[0]: the bytes 01 02 00 00
    // give 513. On failure `value` is left as it was.
    bool Int(std::int32_t& value) {
        std::uint32_t bits = 0;
        if (!Bytes(4, [&](std::string_view b) {
                for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(b[i]);
            }))
            return false;
        value = static_cast<std::int32_t>(bits);
        return true;
    }
    bool SkipInts(int count) {
        std::int32_t ignored = 0;
        for (int i = 0; i < count; ++i)
            if (!Int(ignored)) return false;
        return true;
    }
    bool SkipFloats(int count) { return Skip(4u * static_cast<size_t>(count)); }
    bool SkipBool() { return Skip(1); }
    // The length comes seven bits per byte, lowest group first, and a set top bit means another
    // byte follows. AC 02 gives 0x2C + (2 << 7) = 300, and then 300 bytes are skipped.
    bool SkipText() {
        std::uint32_t length = 0;
        // At most five groups of seven bits; anything longer is no 32-bit length.
        for (int shift = 0;; shift += 7) {
            if (shift > 28) return false;
            if (m_Position >= m_Bytes.size()) return false;
            const auto byte = static_cast<unsigned char>(m_Bytes[m_Position++]);
            // The fifth group starts at bit 28, so only its low four bits fit. The mask also
            // covers the top bit, which refuses a sixth byte.
            if (shift == 28 && (byte & 0xF0u) != 0) return false;  // beyond 32 bits
            length |= static_cast<std::uint32_t>(byte & 0x7Fu) << shift;
            if ((byte & 0x80u) == 0) break;
        }
        if (length > 0x7FFFFFFFu) return false;  // a negative length
        return Skip(length);
    }
    // A list: a count, then that many elements; a count below 1 means none. Each element
    // takes at least one byte, so a lying count runs into the end of the bytes soon enough.
    template <class Element>
    bool SkipList(Element element) {
        std::int32_t count = 0;
        if (!Int(count)) return false;
        for (std::int32_t i = 0; i < count; ++i)
            if (!element()) return false;
        return true;
    }

private:
    template <class Use>
    bool Bytes(size_t count, Use use) {
        // m_Position never exceeds m_Bytes.size(), so the subtraction cannot wrap. The cursor
        // moves only when all `count` bytes are there.
        if (m_Bytes.size() - m_Position < count) return false;
        use(m_Bytes.substr(m_Position, count));
        m_Position += count;
        return true;
    }
    bool Skip(size_t count) {
        if (m_Bytes.size() - m_Position < count) return false;
        m_Position += count;
        return true;
    }

    std::string_view m_Bytes;
    size_t m_Position = 0;
};

// The writing side, for fixtures.
class Writer {
public:
    void Int(std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) m_Bytes += static_cast<char>((bits >> (8 * i)) & 0xFFu);
    }
    // Going through Int stores the bit pattern lowest byte first: 1.0f gives 00 00 80 3F.
    void Float(float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Int(static_cast<std::int32_t>(bits));
    }
    void Bool(bool value) { m_Bytes += static_cast<char>(value ? 1 : 0); }
    void Text(std::string_view text) {
        auto length = static_cast<std::uint32_t>(text.size());
        // The body runs at least once, so an empty text still writes its length as one zero byte;
        // 300 becomes AC 02.
        do {
            unsigned char byte = length & 0x7Fu;
            length >>= 7;
            if (length != 0) byte |= 0x80u;
            m_Bytes += static_cast<char>(byte);
        } while (length != 0);
        m_Bytes += text;
    }
    void Texts(std::initializer_list<std::string_view> texts) {
        Int(static_cast<std::int32_t>(texts.size()));
        for (std::string_view text : texts) Text(text);
    }
    std::string Take() { return std::move(m_Bytes); }

private:
    std::string m_Bytes;
};

}  // namespace

PrevSaveFile::Contents PrevSaveFile::Read(std::string_view bytes) {
    Contents contents;
    Reader in(bytes);
    std::int32_t version = 0;
    if (!in.Int(version)) return contents;
    contents.version = version;
    // Contents keeps the number as stored while the walk uses at most 12: a file marked 15 reports
    // 15 but is read with the fields of 12. Numbers below 2 get the version 1 fields.
    version = std::min(version, k_LatestVersion);

    std::int32_t coins = 0;
    if (!in.Int(coins)) return contents;
    contents.coins = coins;

    auto intPair = [&] { return in.SkipInts(2); };
    auto text = [&] { return in.SkipText(); };
    if (!in.SkipList(intPair)) return contents;
    if (!in.SkipList(text)) return contents;
    if (!in.SkipInts(1)) return contents;
    if (!in.SkipList(text)) return contents;
    if (!in.SkipList(text)) return contents;
    if (!in.SkipList(text)) return contents;
    if (!in.SkipInts(3)) return contents;
    if (!in.SkipList(text)) return contents;
    if (!in.SkipInts(1)) return contents;
    // With every list empty, the fields up to here are 13 integers, 52 bytes; three more integers
    // put premium at offset 64.
    if (version >= 2) {
        if (!in.SkipInts(3)) return contents;
        std::int32_t premium = 0;
        if (!in.Int(premium)) return contents;
        contents.premium = premium;
    }
    // From here on the fields only decide `complete`; a failure no longer costs either balance.
    if (version >= 3 && !in.SkipList([&] { return in.SkipText() && in.SkipInts(1); })) return contents;
    if (version >= 4 && !in.SkipList([&] { return in.SkipInts(1); })) return contents;
    if (version >= 7 && !in.SkipText()) return contents;
    if (version >= 8 && !in.SkipBool()) return contents;
    if (version >= 9 && !in.SkipFloats(3)) return contents;
    if (version >= 10 && !in.SkipInts(2)) return contents;
    if (version >= 12 && !(in.SkipBool() && in.SkipText())) return contents;
    // Bytes left after the last field are not looked at, so a file with extra data at its end
    // still counts as complete.
    contents.complete = true;
    return contents;
}

std::string PrevSaveFile::Write(std::int32_t version, std::int32_t coins, std::int32_t premium) {
    Writer out;
    out.Int(version);
    out.Int(coins);
    out.Int(2);  // two (integer, integer) pairs
    // The comma operator runs its operands left to right, so the integers land in the order they
    // are written here.
    out.Int(1), out.Int(3);
    out.Int(4), out.Int(1);
    out.Texts({"Quillan", "Marlo"});
    out.Int(0);
    out.Texts({"Quillan:Cap"});
    out.Texts({"Day", "Night"});
    // An empty list is just its count, four zero bytes.
    out.Texts({});
    out.Int(0), out.Int(-1), out.Int(-1);
    out.Texts({"Quillan", "Marlo", "Ash"});
    out.Int(1);
    if (version >= 2) {
        out.Int(3), out.Int(0), out.Int(1);
        out.Int(premium);
    }
    if (version >= 3) {
        out.Int(1);
        out.Text("Tr\xC3\xA4umer");  // not all of it ASCII
        out.Int(4200);
    }
    if (version >= 4) {
        out.Int(3);
        out.Int(0), out.Int(2), out.Int(4);
    }
    // Versions 5 and 6 add no field to version 4, nor 11 to 10, so those files differ only in
    // their version number.
    if (version >= 7) out.Text("runner");
    if (version >= 8) out.Bool(true);
    if (version >= 9) out.Float(0.5f), out.Float(0.75f), out.Float(1.0f);
    if (version >= 10) out.Int(2), out.Int(1);
    if (version >= 12) {
        out.Bool(false);
        out.Text("quillan@example.org");
    }
    return out.Take();
}

}  // namespace game
