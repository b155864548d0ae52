#pragma once

#include <string>
#include <vector>

// What the synthesiser makes a clip from: instruments (a waveform and an envelope) playing
// notes on tracks, mixed into one clip. content/audio/ holds the recipes.
namespace game::content {

enum class Waveform { SINE, TRIANGLE, SQUARE, SAW };

struct Instrument {
    Waveform wave = Waveform::SINE;
    int harmonics = 12;        // most partials of the waveform; fewer where they would pass the band limit
    float attack = 0.005f;     // seconds to full level, on a raised-cosine ramp
    float decay = 0.2f;        // seconds for the level to fall most of the way to the sustain
    float sustain = 0.7f;      // level held until the release, 0 to 1
    float release = 0.03f;     // seconds of the fade that ends every note, inside the note
    float noise = 0.0f;        // share of low-passed noise, 0 to 1
    float noiseHz = 5000.0f;   // cutoff of that noise
    float glideSeconds = 0.0f; // a note's pitch slide takes this long; 0: the whole note
    float volume = 1.0f;
};

// One note: where it starts and how long it lasts in seconds, and its pitch (sliding from
// `fromHz` to `toHz` when they differ).
struct SynthNote {
    double start = 0.0;
    double seconds = 0.1;
    float fromHz = 440.0f;
    float toHz = 440.0f;
    float volume = 1.0f;
};

struct SynthTrack {
    Instrument instrument;
    std::vector<SynthNote> notes;
};

// A whole clip: its length (a tune's is a whole number of beats, so it loops in time) and the
// loudest sample it may reach once mixed.
struct ClipRecipe {
    std::string name;
    int sampleRate = 44100;
    double seconds = 1.0;
    float volume = 0.8f;
    std::vector<SynthTrack> tracks;
};

}  // namespace game::content
