#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Result.h"

namespace game {

// Where the runner was in a run, every few run frames: its side offset from the middle of the
// track, its height over the ground and its distance along the track, each in whole quanta of
// k_Quantum world units (so that a trace read back is the trace written). Sample i is the
// runner after run frame i * step, sample 0 the runner at the start. The ghost of a best run
// is placed from it; the run log says what the run did, the trace only where it went.
//
// The written form holds deltas as zig-zag varints: the side and height against the sample
// before, the distance as the change of its step, so that a runner going straight at a steady
// speed costs nothing but a repeat count. The reader refuses anything it did not write: cut
// short, trailing bytes, counts or values past the limits.
class RunTrace {
public:
    struct Sample {
        int32_t lateral = 0;   // quanta to the right of the middle lane
        int32_t height = 0;    // quanta over the ground
        int32_t distance = 0;  // quanta along the track from the start

        bool operator==(const Sample&) const = default;
    };
    // A place between samples, in world units.
    struct Point {
        float lateral = 0.0f;
        float height = 0.0f;
        float distance = 0.0f;
    };

    static constexpr uint8_t k_FormatVersion = 1;
    static constexpr float k_Quantum = 1.0f / 1024.0f;  // world units
    static constexpr uint32_t k_DefaultStep = 4;         // run frames between samples
    static constexpr uint32_t k_MaxStep = 60;
    static constexpr size_t k_MaxSamples = 60u * 60u * 60u;  // an hour at every frame, four at the default step
    static constexpr size_t k_MaxBytes = 128 * 1024;
    static constexpr int32_t k_MaxOffset = 64 * 1024;          // 64 units aside or up
    static constexpr int32_t k_MaxDistance = 1000000 * 1024;   // a million units along
    static constexpr int32_t k_MaxDistanceStep = 1000 * 1024;  // per sample

    uint32_t step = k_DefaultStep;
    std::vector<Sample> samples;

    bool operator==(const RunTrace&) const = default;

    // The runner in world units, in whole quanta; values past the limits are held at them.
    static Sample Quantize(float lateral, float height, float distance);
    // Adds the next sample; false (and nothing added) once the trace is full.
    bool Add(const Sample& sample);

    // Where the runner was after that run frame, between the samples around it; from the last
    // sample on, the last (the run was over there).
    Point At(uint32_t frame) const;
    // The run frame of the last sample; 0 for an empty trace.
    uint32_t lastFrame() const;

    std::string Write() const;
    static engine::Result<RunTrace> Read(std::string_view bytes);
};

}  // namespace game
