/*
 * Turns a run log into a compact byte string and back, checking the values on the way in. Write
 * puts a four-byte mark and the format number first, then the fields in one fixed order with
 * nothing to name them, so Read has to take them in exactly that order. Read leans on ByteReader
 * keeping its first failure: fields are read one after another without a check, and the error
 * comes out at the end as the result. FormatOf looks only at the mark and the byte after it.
 */
#include "game/Replay/RunLog.h"

#include <bit>
#include <cstring>

#include "game/Replay/ByteReader.h"
#include "game/Replay/ByteWriter.h"

namespace game {

using namespace byte_writer;

namespace {

constexpr char k_Magic[4] = {'T', 'W', 'R', 'L'};
// Read refuses a move above this, so it has to stay the highest value of RunAction; a move added
// after it would be written by Write and then refused.
constexpr uint8_t k_LastAction = static_cast<uint8_t>(RunAction::USE_POWERUP);

}  // namespace

const char* RunLog::ActionName(RunAction action) {
    switch (action) {
        case RunAction::LEFT: return "left";
        case RunAction::RIGHT: return "right";
        case RunAction::JUMP: return "jump";
        case RunAction::SLIDE: return "slide";
        case RunAction::USE_POWERUP: return "powerup";
    }
    return "?";
}

std::string RunLog::Write() const {
    std::string out(k_Magic, sizeof k_Magic);
    out.push_back(static_cast<char>(formatVersion));
    PutText(out, gameVersion);
    PutVarint(out, seed);
    PutText(out, theme);
    PutText(out, character);
    PutSigned(out, headAccessory);
    PutSigned(out, neckAccessory);
    PutSigned(out, handAccessory);
    PutVarint(out, powerups.size());
    for (uint8_t type : powerups) out.push_back(static_cast<char>(type));
    // Frames as the distance from the move before: most take one byte.
    PutVarint(out, inputs.size());
    uint32_t previous = 0;
    for (const RunInput& input : inputs) {
        // The frames must not go down: 10, 25, 25 is written as 10, 15, 0, while a small step back
        // wraps the unsigned difference to a number past k_MaxFrames, which Read refuses.
        PutVarint(out, input.frame - previous);
        out.push_back(static_cast<char>(input.action));
        previous = input.frame;
    }
    // Shifted by one so that 0 can mean no second chance: frame 0 is written as 1, frame 500 as
    // 501. Widening to 64 bits first keeps the highest frame from wrapping to 0.
    PutVarint(out, secondChanceFrame ? uint64_t{*secondChanceFrame} + 1 : 0);
    PutSigned(out, figures.score);
    const uint32_t distance = std::bit_cast<uint32_t>(figures.distance);
    // Shifts put the float's bits out lowest byte first, whatever the machine's own byte order.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(distance >> (8 * i)));
    PutSigned(out, figures.coins);
    PutSigned(out, figures.premium);
    PutVarint(out, figures.frames);
    // A log read as format 1 keeps that number, so it is written back without the phase.
    if (formatVersion >= 2) {
        const uint32_t phase = std::bit_cast<uint32_t>(fixedStepPhase);
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(phase >> (8 * i)));
    }
    return out;
}

std::optional<uint8_t> RunLog::FormatOf(std::string_view bytes) {
    if (bytes.size() <= sizeof k_Magic || std::memcmp(bytes.data(), k_Magic, sizeof k_Magic) != 0) return std::nullopt;
    return static_cast<uint8_t>(bytes[sizeof k_Magic]);
}

engine::Result<RunLog> RunLog::Read(std::string_view bytes) {
    if (bytes.size() > k_MaxBytes)
        return engine::Failure("the run log has " + std::to_string(bytes.size()) + " bytes, more than " +
                               std::to_string(k_MaxBytes));
    if (bytes.size() < sizeof k_Magic || std::memcmp(bytes.data(), k_Magic, sizeof k_Magic) != 0)
        return engine::Failure("this is not a run log");
    ByteReader in(bytes.substr(sizeof k_Magic), "log");
    RunLog log;
    log.formatVersion = in.Byte("format version");
    if (in.ok() && !ReadsFormat(log.formatVersion))
        return engine::Failure("the run log has format " + std::to_string(log.formatVersion) + "; this game reads " +
                               std::to_string(k_FormatVersion));
    log.gameVersion = in.Text("game version", k_MaxText);
    log.seed = static_cast<uint32_t>(in.Bounded("seed", UINT32_MAX));
    log.theme = in.Text("theme", k_MaxText);
    log.character = in.Text("character", k_MaxText);
    log.headAccessory = static_cast<int32_t>(in.Signed("head accessory", -1, 1000));
    log.neckAccessory = static_cast<int32_t>(in.Signed("neck accessory", -1, 1000));
    log.handAccessory = static_cast<int32_t>(in.Signed("hand accessory", -1, 1000));
    const uint64_t powerups = in.Bounded("power-up count", k_MaxPowerups);
    for (uint64_t i = 0; i < powerups && in.ok(); ++i) {
        const uint8_t type = in.Byte("power-ups");
        if (in.ok() && (type == 0 || type >= 5)) in.Fail("the log names an unknown power-up");
        log.powerups.push_back(type);
    }
    const uint64_t inputs = in.Bounded("move count", k_MaxInputs);
    // Each move takes two bytes at least: a count the bytes left cannot hold is refused
    // before anything is reserved for it.
    if (in.ok() && inputs > bytes.size() / 2) in.Fail("the log claims more moves than it holds");
    if (in.ok()) log.inputs.reserve(static_cast<size_t>(inputs));
    uint64_t frame = 0;
    for (uint64_t i = 0; i < inputs && in.ok(); ++i) {
        // Adds each distance to the last frame, undoing Write's subtraction; 64 bits and the check
        // below on each pass keep the sum from wrapping.
        frame += in.Bounded("move frame", k_MaxFrames);
        const uint8_t action = in.Byte("move");
        if (!in.ok()) break;
        if (frame > k_MaxFrames) in.Fail("a move lies past the longest run");
        if (action > k_LastAction) in.Fail("the log holds an unknown move " + std::to_string(action));
        log.inputs.push_back({static_cast<uint32_t>(frame), static_cast<RunAction>(action)});
    }
    if (const uint64_t chance = in.Bounded("second chance", uint64_t{k_MaxFrames} + 1); chance > 0)
        log.secondChanceFrame = static_cast<uint32_t>(chance - 1);
    log.figures.score = static_cast<int32_t>(in.Signed("score", 0, INT32_MAX));
    log.figures.distance = in.Float("distance");
    log.figures.coins = static_cast<int32_t>(in.Signed("coins", 0, INT32_MAX));
    log.figures.premium = static_cast<int32_t>(in.Signed("premium", 0, INT32_MAX));
    log.figures.frames = static_cast<uint32_t>(in.Bounded("frame count", k_MaxFrames));
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (in.ok() && !(log.figures.distance >= 0.0f && log.figures.distance < 1e9f)) in.Fail("the log's distance is not a distance");
    if (log.formatVersion >= 2) log.fixedStepPhase = in.Float("fixed step phase");
    // Format 1 carries no phase, so the default 0 stands here and passes.
    if (in.ok() && !(log.fixedStepPhase >= 0.0f && log.fixedStepPhase < 1.0f)) in.Fail("the log's fixed step phase is not one");
    // The distances are unsigned, so frames never go down and checking the last move covers them
    // all. A move on the end frame itself is allowed.
    if (in.ok() && !log.inputs.empty() && log.inputs.back().frame > log.figures.frames)
        in.Fail("a move lies after the run's end");
    if (in.ok() && !in.atEnd()) in.Fail("the log goes on after its end");
    if (!in.ok()) return engine::Failure(in.error());
    return log;
}

}  // namespace game
