/*
 * Packs a run's log and trace into one base64 text and unpacks it again. The bytes are the four
 * magic characters, a format byte, then the log and the trace, each behind its length. Read hands
 * the parts to RunLog and RunTrace only once this outer frame fits exactly, so a change to the
 * layout has to be made in Write and Read together.
 */
#include "game/Replay/BestRun.h"

#include <cstring>

#include "engine/base/Base64.h"

namespace game {

namespace {

constexpr char k_Magic[4] = {'T', 'W', 'B', 'R'};

// Lowest byte first, whatever the machine's own order: 300 is written as 2C 01 00 00.
void PutLength(std::string& out, size_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

bool BestRun::Beats(const BestRun& candidate, const BestRun* kept) {
    if (!kept) return candidate.score() > 0;
    // A tie keeps the run already held: 500 against 500 is false.
    return candidate.score() > kept->score();
}

std::string BestRun::Write() const {
    const std::string logBytes = log.Write();
    const std::string traceBytes = trace.Write();
    std::string bytes(k_Magic, sizeof k_Magic);
    bytes.push_back(static_cast<char>(k_FormatVersion));
    PutLength(bytes, logBytes.size());
    bytes += logBytes;
    PutLength(bytes, traceBytes.size());
    bytes += traceBytes;
    std::string text = engine::ToBase64(bytes);
    // Base64 makes four characters of three bytes, so the limit of 196608 characters leaves 147456
    // bytes for header, lengths and both parts.
    if (text.size() > k_MaxTextBytes) return {};
    return text;
}

engine::Result<BestRun> BestRun::Read(std::string_view text) {
    if (text.empty()) return engine::Failure("no best run is kept");
    if (text.size() > k_MaxTextBytes)
        return engine::Failure("the best run's text has " + std::to_string(text.size()) + " bytes, more than " +
                               std::to_string(k_MaxTextBytes));
    const std::optional<std::string> decoded = engine::FromBase64(text);
    if (!decoded) return engine::Failure("the best run's text is not base64");
    const std::string_view bytes = *decoded;
    if (bytes.size() < sizeof k_Magic + 1 || std::memcmp(bytes.data(), k_Magic, sizeof k_Magic) != 0)
        return engine::Failure("this is not a best run");
    if (static_cast<uint8_t>(bytes[sizeof k_Magic]) != k_FormatVersion)
        return engine::Failure("the best run has format " + std::to_string(static_cast<uint8_t>(bytes[sizeof k_Magic])) +
                               "; this game reads " + std::to_string(k_FormatVersion));
    size_t at = sizeof k_Magic + 1;
    // A part: its length in four bytes, then that many bytes, all within what is left.
    auto part = [&](std::string_view& out) {
        // The position starts at 5, within the size checked above, and moves only after a check,
        // so this subtraction cannot wrap. Comparing length with what is left also avoids at +
        // length, which a huge stored length could overflow where size_t has 32 bits.
        if (bytes.size() - at < 4) return false;
        size_t length = 0;
        for (int i = 0; i < 4; ++i) length |= static_cast<size_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
        at += 4;
        if (bytes.size() - at < length) return false;
        out = bytes.substr(at, length);
        at += length;
        return true;
    };
    std::string_view logBytes, traceBytes;
    if (!part(logBytes) || !part(traceBytes)) return engine::Failure("the best run is cut short");
    if (at != bytes.size()) return engine::Failure("the best run goes on after its end");
    auto log = RunLog::Read(logBytes);
    if (!log) return engine::Failure("the best run's log: " + log.error());
    auto trace = RunTrace::Read(traceBytes);
    if (!trace) return engine::Failure("the best run's trace: " + trace.error());
    return BestRun{std::move(log).value(), std::move(trace).value()};
}

}  // namespace game
