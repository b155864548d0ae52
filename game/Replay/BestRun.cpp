#include "game/Replay/BestRun.h"

#include <array>
#include <cstring>

namespace game {

namespace {

constexpr char k_Magic[4] = {'T', 'W', 'B', 'R'};
constexpr char k_Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void PutLength(std::string& out, size_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

bool BestRun::Beats(const BestRun& candidate, const BestRun* kept) {
    if (!kept) return candidate.score() > 0;
    return candidate.score() > kept->score();
}

std::string BestRun::ToBase64(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
        if (left > 1) group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
        if (left > 2) group |= static_cast<uint8_t>(bytes[i + 2]);
        text.push_back(k_Alphabet[(group >> 18) & 63]);
        text.push_back(k_Alphabet[(group >> 12) & 63]);
        text.push_back(left > 1 ? k_Alphabet[(group >> 6) & 63] : '=');
        text.push_back(left > 2 ? k_Alphabet[group & 63] : '=');
    }
    return text;
}

engine::Result<std::string> BestRun::FromBase64(std::string_view text) {
    if (text.size() % 4 != 0) return engine::Failure("the best run's text is not base64");
    std::array<int8_t, 256> value{};
    value.fill(-1);
    for (int i = 0; i < 64; ++i) value[static_cast<uint8_t>(k_Alphabet[i])] = static_cast<int8_t>(i);
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        uint32_t group = 0;
        for (size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            // Padding only at the very end, and only in the last two places.
            if (c == '=' && last && j >= 2 && (j == 3 || text[i + 3] == '=')) {
                ++padding;
                group <<= 6;
                continue;
            }
            const int8_t v = value[static_cast<uint8_t>(c)];
            if (v < 0 || padding > 0) return engine::Failure("the best run's text is not base64");
            group = (group << 6) | static_cast<uint32_t>(v);
        }
        bytes.push_back(static_cast<char>((group >> 16) & 0xFF));
        if (padding < 2) bytes.push_back(static_cast<char>((group >> 8) & 0xFF));
        if (padding < 1) bytes.push_back(static_cast<char>(group & 0xFF));
    }
    return bytes;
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
    std::string text = ToBase64(bytes);
    if (text.size() > k_MaxTextBytes) return {};
    return text;
}

engine::Result<BestRun> BestRun::Read(std::string_view text) {
    if (text.empty()) return engine::Failure("no best run is kept");
    if (text.size() > k_MaxTextBytes)
        return engine::Failure("the best run's text has " + std::to_string(text.size()) + " bytes, more than " +
                               std::to_string(k_MaxTextBytes));
    auto decoded = FromBase64(text);
    if (!decoded) return engine::Failure(decoded.error());
    const std::string_view bytes = decoded.value();
    if (bytes.size() < sizeof k_Magic + 1 || std::memcmp(bytes.data(), k_Magic, sizeof k_Magic) != 0)
        return engine::Failure("this is not a best run");
    if (static_cast<uint8_t>(bytes[sizeof k_Magic]) != k_FormatVersion)
        return engine::Failure("the best run has format " + std::to_string(static_cast<uint8_t>(bytes[sizeof k_Magic])) +
                               "; this game reads " + std::to_string(k_FormatVersion));
    size_t at = sizeof k_Magic + 1;
    // A part: its length in four bytes, then that many bytes, all within what is left.
    auto part = [&](std::string_view& out) {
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
