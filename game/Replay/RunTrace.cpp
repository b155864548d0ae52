/*
 * Keeps a run's path as samples a fixed number of frames apart, each a side offset, a height and a
 * distance in whole quanta, and packs it into few bytes. Quantize turns floats into such quanta
 * within fixed limits, and At goes the other way, blending two neighbours into a point for a given
 * frame. Write codes each sample against the one before and folds a steady stretch into one token
 * with a repeat count. Read unfolds the tokens with the same running state, so the two must change
 * together.
 */
#include "game/Replay/RunTrace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/Replay/ByteReader.h"
#include "game/Replay/ByteWriter.h"

namespace game {

using namespace byte_writer;

namespace {

constexpr char k_Magic[4] = {'T', 'W', 'R', 'T'};
// Which deltas follow a sample's token, in its low bits; the rest is the repeat count.
constexpr uint64_t k_HasLateral = 1;
constexpr uint64_t k_HasHeight = 2;
constexpr uint64_t k_HasDistanceStep = 4;
// A token is the repeat count shifted past these three bits, plus the mask: 20 is 2 << 3 | 4, a
// new distance step and two more samples like it.
constexpr int k_MaskBits = 3;

int32_t Clamp(float units, int32_t low, int32_t high) {
    // The limits are compared as doubles before the cast, since casting a value outside int32_t is
    // undefined.
    const double quanta = std::round(static_cast<double>(units) / RunTrace::k_Quantum);
    if (!(quanta >= low)) return low;  // NaN goes low too
    if (quanta > high) return high;
    return static_cast<int32_t>(quanta);
}

}  // namespace

RunTrace::Sample RunTrace::Quantize(float lateral, float height, float distance) {
    return {Clamp(lateral, -k_MaxOffset, k_MaxOffset), Clamp(height, -k_MaxOffset, k_MaxOffset),
            Clamp(distance, 0, k_MaxDistance)};
}

bool RunTrace::Add(const Sample& sample) {
    if (samples.size() >= k_MaxSamples) return false;
    samples.push_back(sample);
    return true;
}

uint32_t RunTrace::lastFrame() const {
    return samples.empty() ? 0 : static_cast<uint32_t>(samples.size() - 1) * step;
}

RunTrace::Point RunTrace::At(uint32_t frame) const {
    if (samples.empty() || step == 0) return {};
    const size_t index = frame / step;
    // From the last sample on there is no neighbour to blend with, so the path stands still at its
    // end.
    if (index + 1 >= samples.size()) {
        const Sample& last = samples.back();
        return {last.lateral * k_Quantum, last.height * k_Quantum, last.distance * k_Quantum};
    }
    const Sample& a = samples[index];
    const Sample& b = samples[index + 1];
    // With step 6, frame 15 gives index 2 and t = 3 / 6, halfway between samples 2 and 3.
    const float t = static_cast<float>(frame % step) / static_cast<float>(step);
    auto mix = [t](int32_t from, int32_t to) {
        return (static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t) * k_Quantum;
    };
    return {mix(a.lateral, b.lateral), mix(a.height, b.height), mix(a.distance, b.distance)};
}

std::string RunTrace::Write() const {
    std::string out(k_Magic, sizeof k_Magic);
    out.push_back(static_cast<char>(k_FormatVersion));
    PutVarint(out, step);
    PutVarint(out, samples.size());
    // Each written sample is a token (which deltas follow, and how many samples after it
    // change nothing: same side, same height, the same distance step again), then its deltas.
    Sample previous;
    int64_t previousStep = 0;
    // The deltas wait here because their token goes out first, and its repeat count is known only
    // when the stretch ends.
    std::string body;
    uint64_t mask = 0;
    uint64_t repeat = 0;
    bool open = false;
    auto flush = [&] {
        if (!open) return;
        PutVarint(out, (repeat << k_MaskBits) | mask);
        out += body;
    };
    for (const Sample& sample : samples) {
        const int64_t lateral = int64_t{sample.lateral} - previous.lateral;
        const int64_t height = int64_t{sample.height} - previous.height;
        const int64_t distanceStep = int64_t{sample.distance} - previous.distance;
        const int64_t stepChange = distanceStep - previousStep;
        // The first sample opens a token even when nothing differs from the start, as a repeat
        // needs one before it. From a start at zero, distances 0, 10, 20, 30 with no side or
        // height change give token 0, then token 20 with the delta 10.
        if (open && lateral == 0 && height == 0 && stepChange == 0) {
            ++repeat;
        } else {
            flush();
            open = true;
            repeat = 0;
            mask = 0;
            body.clear();
            if (lateral != 0) {
                mask |= k_HasLateral;
                PutSigned(body, lateral);
            }
            if (height != 0) {
                mask |= k_HasHeight;
                PutSigned(body, height);
            }
            if (stepChange != 0) {
                mask |= k_HasDistanceStep;
                PutSigned(body, stepChange);
            }
        }
        previous = sample;
        previousStep = distanceStep;
    }
    // The last stretch is still waiting; an empty trace has none and writes nothing more.
    flush();
    return out;
}

engine::Result<RunTrace> RunTrace::Read(std::string_view bytes) {
    if (bytes.size() > k_MaxBytes)
        return engine::Failure("the run trace has " + std::to_string(bytes.size()) + " bytes, more than " +
                               std::to_string(k_MaxBytes));
    if (bytes.size() < sizeof k_Magic || std::memcmp(bytes.data(), k_Magic, sizeof k_Magic) != 0)
        return engine::Failure("this is not a run trace");
    ByteReader in(bytes.substr(sizeof k_Magic), "trace");
    RunTrace trace;
    const uint8_t version = in.Byte("format version");
    if (in.ok() && version != k_FormatVersion)
        return engine::Failure("the run trace has format " + std::to_string(version) + "; this game reads " +
                               std::to_string(k_FormatVersion));
    trace.step = static_cast<uint32_t>(in.Bounded("step", k_MaxStep));
    if (in.ok() && trace.step == 0) in.Fail("the trace's step is no step");
    const uint64_t count = in.Bounded("sample count", k_MaxSamples);
    Sample at;
    int64_t distanceStep = 0;
    // One more sample at the distance step, refused past the limits before it is kept.
    auto advance = [&]() {
        const int64_t distance = int64_t{at.distance} + distanceStep;
        if (distance < 0 || distance > k_MaxDistance) {
            in.Fail("the trace's distance leaves the track");
            return;
        }
        at.distance = static_cast<int32_t>(distance);
        trace.samples.push_back(at);
    };
    while (in.ok() && trace.samples.size() < count) {
        const uint64_t token = in.Varint("sample");
        const uint64_t repeat = token >> k_MaskBits;
        if (!in.ok()) break;
        // The token's own sample takes one place, so with three left a repeat of 2 fits and 3 does
        // not. This also bounds the repeat loop below.
        if (repeat >= count - trace.samples.size()) {
            in.Fail("the trace repeats past its sample count");
            break;
        }
        // Twice the limit is the widest delta, from one edge to the other. The deltas come in the
        // order Write puts them: side, height, distance.
        const int64_t lateral = (token & k_HasLateral) ? in.Signed("side step", -2 * int64_t{k_MaxOffset}, 2 * int64_t{k_MaxOffset}) : 0;
        const int64_t height = (token & k_HasHeight) ? in.Signed("height step", -2 * int64_t{k_MaxOffset}, 2 * int64_t{k_MaxOffset}) : 0;
        const int64_t change =
            (token & k_HasDistanceStep) ? in.Signed("distance step", -2 * int64_t{k_MaxDistanceStep}, 2 * int64_t{k_MaxDistanceStep}) : 0;
        if (!in.ok()) break;
        const int64_t newLateral = int64_t{at.lateral} + lateral;
        const int64_t newHeight = int64_t{at.height} + height;
        distanceStep += change;
        if (newLateral < -k_MaxOffset || newLateral > k_MaxOffset || newHeight < -k_MaxOffset ||
            newHeight > k_MaxOffset) {
            in.Fail("the trace's runner leaves the track");
            break;
        }
        if (distanceStep < -k_MaxDistanceStep || distanceStep > k_MaxDistanceStep) {
            in.Fail("the trace's runner goes faster than any run");
            break;
        }
        at.lateral = static_cast<int32_t>(newLateral);
        at.height = static_cast<int32_t>(newHeight);
        advance();
        // Side and height stay as they are while the distance moves on by the same step; advance
        // fails at the first sample past the limits, which ends the loop.
        for (uint64_t i = 0; i < repeat && in.ok(); ++i) advance();
    }
    if (in.ok() && !in.atEnd()) in.Fail("the trace goes on after its end");
    if (!in.ok()) return engine::Failure(in.error());
    return trace;
}

}  // namespace game
