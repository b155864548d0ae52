#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Result.h"
#include "game/content/ClipRecipe.h"

namespace game::content {

// Reads the synthesiser's recipes (content/audio/*.json): named instruments, and clips made of
// tracks, each an instrument playing a line of notes. Throws engine::ContentError naming the
// file and the field of the first mistake.
//
//   {"instruments": {"bass": {"wave": "saw", "harmonics": 10, "attack": 0.01, "release": 0.05}},
//    "clips": [{"name": "gameTheme", "bpm": 128, "beats": 32, "volume": 0.8,
//               "tracks": [{"instrument": "bass", "volume": 0.6, "notes": "A2/0.5*8 F2/4 r/2 C3>C4/2"}]}]}
//
// A note is a pitch and its length in beats: "A2/0.5"; "*8" repeats it, "(A2/1 E3/1)*4" a group;
// "r" is a rest;
// "A3+C4+E4/4" a chord; "C3>C4/2" slides from one pitch to the other. A tune's notes must fit
// in its beats, so that the clip is the whole number of beats it says and loops in time.
class AudioRecipeReader {
public:
    static std::vector<ClipRecipe> ReadFile(const std::string& folder, const std::string& relativePath);

    // A pitch name such as "A4" (440 Hz), "C#5" or "Bb2" in hertz; 0 when it is not one.
    static float PitchHz(std::string_view name);
    // The notes of one line at `secondsPerBeat` and the beats they take.
    struct Notes {
        std::vector<SynthNote> notes;
        double beats = 0.0;
    };
    static engine::Result<Notes> ParseNotes(std::string_view line, double secondsPerBeat);
};

}  // namespace game::content
