/*
 * Checks the path from recipe text to sound: AudioRecipeReader turns note lines into timed notes,
 * and Synthesizer renders them into samples, which are then judged by length, loudness, silence at
 * the ends and spectrum. The sound tests mostly measure properties a listener would notice, such
 * as clicks or aliasing, rather than comparing samples with a stored result. The reader tests use
 * small tables of lines, with the expected timing or the expected failure beside each.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Spectrum.h"
#include "engine/data/ContentError.h"
#include "game/content/AudioLibrary.h"
#include "game/content/AudioRecipeReader.h"
#include "game/content/ContentLoader.h"
#include "game/content/SoundSynth.h"
#include "game/content/Synthesizer.h"
#include "tests/support/Files.h"
#include "tests/support/TempFolder.h"

using game::content::AudioLibrary;
using game::content::AudioRecipeReader;
using game::content::ClipRecipe;
using game::content::Synthesizer;
using game::content::Waveform;

namespace {

constexpr int k_OutputRate = 44100;  // what the host's sound device is opened at

std::vector<float> SamplesOf(const engine::AudioClip& clip) {
    return {clip.floatSamples().begin(), clip.floatSamples().end()};
}

// One instrument playing one note across the whole clip.
ClipRecipe OneNote(Waveform wave, float fromHz, float toHz, double seconds, int harmonics = 64) {
    ClipRecipe recipe;
    recipe.name = "note";
    recipe.seconds = seconds;
    game::content::SynthTrack track;
    track.instrument.wave = wave;
    track.instrument.harmonics = harmonics;
    track.instrument.sustain = 1.0f;
    track.notes.push_back({0.0, seconds, fromHz, toHz, 1.0f});
    recipe.tracks.push_back(track);
    return recipe;
}

}  // namespace

TEST(SynthesizerTest, EveryClipOfTheRecipesIsHeardLastsWhatItsBeatsSayAndStartsAndEndsAtSilence) {
    const std::string folder = game::content::ContentLoader::DefaultFolder();
    // Runs over the real content files, so a new or edited clip is covered without touching this
    // test.
    for (const char* file : {"audio/music.json", "audio/effects.json"}) {
        for (const ClipRecipe& recipe : AudioRecipeReader::ReadFile(folder, file)) {
            SCOPED_TRACE(recipe.name);
            const auto clip = Synthesizer::Render(recipe);
            EXPECT_EQ(clip->sampleRate(), k_OutputRate);
            // The length must follow from the recipe's seconds and rate, rounded to the nearest
            // frame. Clips meant to play together stay in step only if this holds exactly.
            EXPECT_EQ(clip->frames(), static_cast<size_t>(std::llround(recipe.seconds * recipe.sampleRate)));
            const std::vector<float> samples = SamplesOf(*clip);
            double energy = 0.0;
            float peak = 0.0f;
            for (float sample : samples) {
                energy += sample * sample;
                peak = std::max(peak, std::fabs(sample));
            }
            // The root mean square, not the peak, so a single loud sample in a silent clip would
            // not pass as sound.
            EXPECT_GT(std::sqrt(energy / samples.size()), 0.02) << "not silent";
            // The recipe's volume is a ceiling for the peak; the small allowance covers float
            // rounding only.
            EXPECT_LE(peak, recipe.volume + 1e-6f);
            // A loop is seamless when both ends are silent: nothing jumps where it wraps.
            EXPECT_EQ(samples.front(), 0.0f);
            EXPECT_NEAR(samples.back(), 0.0f, 1e-6f);
            EXPECT_LT(EnergyShareAbove(samples, clip->sampleRate(), Synthesizer::BandLimit(clip->sampleRate())), 1e-6);
        }
    }
}

TEST(SynthesizerTest, TheRunsTunesAndLayersShareOneLengthSoTheyStayInStep) {
    AudioLibrary& library = AudioLibrary::Instance();
    // The library has to be filled before Clip is asked for anything, so the test stops here if
    // that fails.
    ASSERT_TRUE(library.Ensure());
    const auto run = library.Clip(AudioLibrary::k_GameTheme);
    ASSERT_NE(run, nullptr);
    // Layers that start together and loop drift apart by the difference in length on every pass,
    // so the frame counts must be equal, not merely close.
    for (const char* name : {AudioLibrary::k_GameTheme2, AudioLibrary::k_RunDrums, AudioLibrary::k_RunArpeggio}) {
        const auto clip = library.Clip(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_EQ(clip->frames(), run->frames()) << name;
    }
    for (const char* name : {AudioLibrary::k_MenuTheme, AudioLibrary::k_GameOverTheme, AudioLibrary::k_Countdown})
        EXPECT_NE(library.Clip(name), nullptr) << name;
    // An unknown name gives a null pointer, which callers have to check for.
    EXPECT_EQ(library.Clip("noSuchTune"), nullptr);
}

TEST(SynthesizerTest, ARisingChirpKeepsNoEnergyAboveTheBandLimitWhereANaiveWaveWouldFoldBack) {
    // A saw gliding up to 12 kHz: its partials pass the limit early, and a naive saw's would
    // fold back down from half the rate.
    const std::vector<float> samples =
        Synthesizer::RenderSamples(OneNote(Waveform::SAW, 200.0f, 12000.0f, 1.0));
    const float limit = Synthesizer::BandLimit(k_OutputRate);
    EXPECT_LT(EnergyShareAbove(samples, k_OutputRate, limit), 1e-6);

    // A control for the measurement: the same glide made without any band limit must exceed the
    // threshold clearly, otherwise the small share above might only mean that EnergyShareAbove
    // sees nothing.
    std::vector<float> naive(samples.size());
    double phase = 0.0;
    for (size_t i = 0; i < naive.size(); ++i) {
        // The frequency rises exponentially from 200 Hz towards 200 * 60 = 12000 Hz. Near the top,
        // the second partial would lie at 24000 Hz, above half the rate, and folds back to 44100 -
        // 24000 = 20100 Hz.
        const double hz = 200.0 * std::pow(60.0, static_cast<double>(i) / naive.size());
        // Adds up the phase step by step instead of computing it from the current frequency and
        // time, so the wave stays continuous while the pitch changes.
        phase = std::fmod(phase + hz / k_OutputRate, 1.0);
        naive[i] = static_cast<float>(2.0 * phase - 1.0);
    }
    EXPECT_GT(EnergyShareAbove(naive, k_OutputRate, limit), 1e-3) << "the measure does see aliasing";
}

TEST(SynthesizerTest, TheEffectsAreMadeAtTheOutputsRateSoNothingIsResampledIntoImages) {
    // The jump's rising chirp, as the character's recipe has it.
    const auto jump = game::content::SynthesizeSound({"jump", 320.0f, 880.0f, 0.18f, 0.0f, 0.5f});
    EXPECT_EQ(jump->sampleRate(), k_OutputRate);
    const std::vector<float> samples = SamplesOf(*jump);
    // The chirp ends at 880 Hz, so energy above 4 kHz would point to images or aliasing. At 0.18 s
    // the clip has about 7900 samples, enough for several analysis frames.
    EXPECT_LT(EnergyShareAbove(samples, k_OutputRate, 4000.0), 1e-6);
    EXPECT_EQ(samples.front(), 0.0f);
    EXPECT_NEAR(samples.back(), 0.0f, 1e-6f);
    float peak = 0.0f;
    for (float sample : samples) peak = std::max(peak, std::fabs(sample));
    EXPECT_NEAR(peak, 0.5f, 1e-6f) << "the recipe's volume is the clip's loudest";
}

TEST(SynthesizerTest, EveryNoteRampsInAndOutSoTheClipNeverJumps) {
    // Two square notes back to back and a rest: no sample-to-sample step is larger than the
    // wave itself makes, at the start, at the join, at the rest or at the end.
    ClipRecipe recipe = OneNote(Waveform::SQUARE, 440.0f, 440.0f, 0.3, 8);
    // The notes meet at 0.1 s and the second ends at 0.2 s, which leaves the last 0.1 s of the 0.3
    // s clip as the rest.
    recipe.tracks[0].notes = {{0.0, 0.1, 440.0f, 440.0f, 1.0f}, {0.1, 0.1, 660.0f, 660.0f, 1.0f}};
    recipe.tracks[0].instrument.attack = 0.0f;   // asked for none: the shortest ramp still applies
    recipe.tracks[0].instrument.release = 0.0f;
    const std::vector<float> samples = Synthesizer::RenderSamples(recipe);
    ASSERT_EQ(samples.size(), static_cast<size_t>(0.3 * k_OutputRate));
    EXPECT_EQ(samples.front(), 0.0f);
    // Sample 4410 is the first of the second note. Both it and its predecessor must be near zero,
    // since one ramp ends where the next begins.
    const size_t join = static_cast<size_t>(0.1 * k_OutputRate);
    EXPECT_NEAR(samples[join - 1], 0.0f, 1e-6f);
    EXPECT_NEAR(samples[join], 0.0f, 1e-6f);
    for (size_t i = static_cast<size_t>(0.2 * k_OutputRate) - 1; i < samples.size(); ++i)
        ASSERT_NEAR(samples[i], 0.0f, 1e-6f) << "the rest is silent, from the last note's end";
    // Covers the first note, the join and the first 40 samples of the second, where a ramp that
    // was too short would show as a jump. ASSERT stops at the first bad step instead of reporting
    // thousands.
    for (size_t i = 1; i < join + 40; ++i)
        ASSERT_LT(std::fabs(samples[i] - samples[i - 1]), 0.35f) << "sample " << i;
}

// Each semitone is a factor of 2^(1/12): C4 lies nine below A4, so 440 * 2^(-9/12) = 261.626. A
// name that cannot be read in full gives 0, including one without an octave, with a two-digit
// octave or with trailing characters.
TEST(AudioRecipeReaderTest, PitchNamesAreEqualTemperedFromA4) {
    const struct {
        const char* name;
        float hz;
    } cases[] = {{"A4", 440.0f}, {"A3", 220.0f}, {"C4", 261.626f}, {"C#5", 554.365f}, {"Bb2", 116.541f},
                 {"G#3", 207.652f}, {"A", 0.0f}, {"H4", 0.0f}, {"A10", 0.0f}, {"C4x", 0.0f}, {"", 0.0f}};
    for (const auto& c : cases) EXPECT_NEAR(AudioRecipeReader::PitchHz(c.name), c.hz, 0.01f) << c.name;
}

// A rest moves time on without adding a note, a chord adds several notes at one start, and a slide
// is one note with two pitches. In the nested case the inner group fills one beat and the rest
// another, so the second round starts at beat 2 and its last note at 2.75 beats, or 1.375 s.
TEST(AudioRecipeReaderTest, NotesRestsChordsSlidesAndGroupsBecomeTimedNotes) {
    const double beat = 0.5;  // 120 beats a minute
    const struct {
        const char* line;
        size_t notes;
        double beats;
        double lastStart;  // seconds
    } cases[] = {
        {"A4/1", 1, 1.0, 0.0},
        {"r/1 A4/0.5*2", 2, 2.0, 0.75},
        {"A3+C4+E4/2 r/2", 3, 4.0, 0.0},
        {"C3>C4/1 C4/1", 2, 2.0, 0.5},
        {"(A4/1 B4/1)*2", 4, 4.0, 1.5},
        {"((A4/0.25)*4 r/1)*2", 8, 4.0, 1.375},
        {"", 0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto parsed = AudioRecipeReader::ParseNotes(c.line, beat);
        ASSERT_TRUE(parsed);
        const auto& notes = parsed.value().notes;
        ASSERT_EQ(notes.size(), c.notes);
        EXPECT_DOUBLE_EQ(parsed.value().beats, c.beats);
        if (!notes.empty()) {
            EXPECT_DOUBLE_EQ(notes.back().start, c.lastStart);
        }
    }
    const auto parsed = AudioRecipeReader::ParseNotes("C3>C4/1", beat);
    ASSERT_TRUE(parsed);
    const auto& slide = parsed.value().notes;
    ASSERT_EQ(slide.size(), 1u);
    // C4 is one octave above C3, hence twice the frequency.
    EXPECT_NEAR(slide[0].toHz, 2.0f * slide[0].fromHz, 0.01f);
}

// Covers missing lengths, unknown pitches, zero or fractional repeats, unbalanced brackets, a
// group without a count, and numbers that are not finite. The nested thousands would unfold into a
// billion notes, so a repeat needs a bound on the total as well as on each count.
TEST(AudioRecipeReaderTest, AMistakeInALineOfNotesIsNamed) {
    for (const char* line : {"A4", "H4/1", "A4/0", "A4/x", "A4/1*0", "A4/1*1.5", "(A4/1", "A4/1)", "(A4/1)*0",
                             "(A4/1)", "A4+/1", "(((A4/1)*1000)*1000)*1000", "A4/nan", "A4/1*inf", "A4/1*1e9"}) {
        const auto parsed = AudioRecipeReader::ParseNotes(line, 0.5);
        EXPECT_FALSE(parsed) << line;
        EXPECT_NE(parsed.error(), "") << line;
    }
}

TEST(AudioRecipeReaderTest, ARecipeThatDoesNotFitOrNamesNoInstrumentStopsWithItsFileAndField) {
    tarnwick_test::TempFolder folder;
    const struct {
        const char* json;
        const char* field;
    } cases[] = {
        {R"({"clips": [{"name": "t", "beats": 2, "tracks": [{"instrument": "x", "notes": "A4/1"}]}]})", "instrument"},
        {R"({"instruments": {"x": {}}, "clips": [{"name": "t", "beats": 2, "tracks": [{"instrument": "x", "notes": "A4/3"}]}]})",
         "notes"},
        {R"({"instruments": {"x": {"wave": "organ"}}, "clips": []})", "wave"},
        {R"({"instruments": {"x": {"sustain": 2}}, "clips": []})", "sustain"},
    };
    // Each round overwrites the same file with one mistake: no such instrument, 3 beats of notes
    // in a 2-beat clip, an unknown wave, and a sustain out of range. The error must name both file
    // and field so that whoever edits the content can find the spot.
    for (const auto& c : cases) {
        tarnwick_test::WriteText(folder.Path() / "audio.json", c.json);
        try {
            AudioRecipeReader::ReadFile(folder.Path().string(), "audio.json");
            ADD_FAILURE() << "read: " << c.json;
        } catch (const engine::ContentError& error) {
            EXPECT_NE(std::string(error.what()).find("audio.json"), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.field), std::string::npos) << error.what();
        }
    }
}
