#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Result.h"

namespace game {

// A move of the runner, as its control made it (from a key or a swipe alike).
enum class RunAction : uint8_t {
    LEFT = 0,
    RIGHT = 1,
    JUMP = 2,
    SLIDE = 3,
    USE_POWERUP = 4,  // the power-up carried in from the loadout
};

// One move at a frame of the run: frames count from the run's start and only those in which
// game time went on, so a pause adds none.
struct RunInput {
    uint32_t frame = 0;
    RunAction action = RunAction::LEFT;

    bool operator==(const RunInput&) const = default;
};

// What a finished run came to.
struct RunFigures {
    int32_t score = 0;
    float distance = 0.0f;
    int32_t coins = 0;
    int32_t premium = 0;
    uint32_t frames = 0;  // of game time, to the end

    bool operator==(const RunFigures&) const = default;
};

// Everything needed to play one run again: a seed, the runner as it was dressed, the frame
// time (fixed), and every move with its frame. A few bytes a move, so a ten-minute run stays
// a few kilobytes. The reader refuses anything it did not write: huge, cut short, trailing
// bytes, unknown moves, counts past the limits, frames going back.
struct RunLog {
    static constexpr uint8_t k_FormatVersion = 2;  // 1 has no fixedStepPhase; both are read
    static constexpr float k_FrameSeconds = 1.0f / 60.0f;
    static constexpr size_t k_MaxBytes = 256 * 1024;
    static constexpr size_t k_MaxText = 64;  // game version, theme and character names
    static constexpr uint32_t k_MaxFrames = 60u * 60u * 60u * 4u;  // four hours of play
    static constexpr size_t k_MaxInputs = 120000;
    static constexpr size_t k_MaxPowerups = 8;

    uint8_t formatVersion = k_FormatVersion;
    std::string gameVersion;
    uint32_t seed = 0;
    std::string theme;
    std::string character;
    int32_t headAccessory = -1;  // the worn accessory of each group, -1 for none
    int32_t neckAccessory = -1;
    int32_t handAccessory = -1;
    std::vector<uint8_t> powerups;  // ConsumableType of each carried in from the loadout
    std::vector<RunInput> inputs;   // in frame order
    std::optional<uint32_t> secondChanceFrame;  // the frame the run went on after its last life
    RunFigures figures;
    // Game time the physics steps were owed when the run began (under one fixed step): where
    // the steps fall among the frames decides when the runner meets what.
    float fixedStepPhase = 0.0f;

    bool operator==(const RunLog&) const = default;

    // The compact binary form.
    std::string Write() const;
    static engine::Result<RunLog> Read(std::string_view bytes);
    // The format a log names, when it starts as a log does; and whether this game reads it. A
    // log of a later game is told apart from one that is no log without reading the rest.
    static std::optional<uint8_t> FormatOf(std::string_view bytes);
    static bool ReadsFormat(uint8_t format) { return format >= 1 && format <= k_FormatVersion; }

    static const char* ActionName(RunAction action);
};

}  // namespace game
