/*
 * Turns recipe JSON into ClipRecipe values whose notes are already in seconds and hertz, so that
 * rendering needs no beats or pitch names. ReadFile reads the instruments first, since tracks look
 * them up by name, then hands each track's text to ParseNotes, which writes repeated groups out
 * flat, splits the text into words and asks PitchHz for the pitches. The text parsers know nothing
 * of files: they answer with a failed Result or 0, and ReadFile raises a failed line as an error
 * on its JSON field.
 */
#include "game/content/AudioRecipeReader.h"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/data/ContentError.h"
#include "engine/data/JsonFields.h"

namespace game::content {

namespace {

// Relies on Fail never returning: no value follows it. A missing "wave" means a sine.
Waveform ReadWave(const engine::JsonFields& fields) {
    const std::string wave = fields.String("wave", "sine");
    if (wave == "sine") return Waveform::SINE;
    if (wave == "triangle") return Waveform::TRIANGLE;
    if (wave == "square") return Waveform::SQUARE;
    if (wave == "saw") return Waveform::SAW;
    fields.Fail("wave", "must be sine, triangle, square or saw, not \"" + wave + "\"");
}

// The test is written as "not inside" rather than "below or above" so that a NaN fails too. Both
// bounds are allowed, and the fallback is checked like a given value.
float InRange(const engine::JsonFields& fields, const char* key, float fallback, float low, float high) {
    const float value = fields.Float(key, fallback);
    if (!(value >= low && value <= high))
        fields.Fail(key, "must lie between " + std::to_string(low) + " and " + std::to_string(high));
    return value;
}

// Each fallback is the default already in the struct, so an instrument needs to list only what
// differs from ClipRecipe.h. The JSON key for glideSeconds is "glide".
Instrument ReadInstrument(const engine::JsonFields& fields) {
    Instrument instrument;
    instrument.wave = ReadWave(fields);
    instrument.harmonics = fields.Int("harmonics", instrument.harmonics);
    if (instrument.harmonics < 1 || instrument.harmonics > 64) fields.Fail("harmonics", "must lie between 1 and 64");
    instrument.attack = InRange(fields, "attack", instrument.attack, 0.0f, 10.0f);
    instrument.decay = InRange(fields, "decay", instrument.decay, 0.0f, 30.0f);
    instrument.sustain = InRange(fields, "sustain", instrument.sustain, 0.0f, 1.0f);
    instrument.release = InRange(fields, "release", instrument.release, 0.0f, 10.0f);
    instrument.noise = InRange(fields, "noise", instrument.noise, 0.0f, 1.0f);
    instrument.noiseHz = InRange(fields, "noiseHz", instrument.noiseHz, 20.0f, 20000.0f);
    instrument.glideSeconds = InRange(fields, "glide", instrument.glideSeconds, 0.0f, 30.0f);
    instrument.volume = InRange(fields, "volume", instrument.volume, 0.0f, 1.0f);
    return instrument;
}

// The whole text must be a number: "1.5" gives 1.5, while "1.5x", "1/2" and an empty text give
// nothing. from_chars ignores the locale, so the decimal point is a dot on any machine.
std::optional<double> ParseNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const char* end = text.data() + text.size();
    double value = 0.0;
    auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end) return std::nullopt;
    return value;
}

// "(A4/1 C5/1)*3" written out as its three copies, the innermost group first.
engine::Result<std::string> ExpandGroups(std::string line) {
    // The first ) and the nearest ( before it enclose a group with no group inside. Writing that
    // one out and searching again from the start works outwards through nested groups.
    for (size_t close = line.find(')'); close != std::string::npos; close = line.find(')')) {
        const size_t open = line.rfind('(', close);
        if (open == std::string::npos) return engine::Failure("a ) closes no group");
        size_t end = close + 1;
        double repeat = 0.0;
        if (end < line.size() && line[end] == '*') {
            const size_t digits = line.find_first_not_of("0123456789", end + 1);
            const size_t stop = digits == std::string::npos ? line.size() : digits;
            repeat = ParseNumber(std::string_view(line).substr(end + 1, stop - end - 1)).value_or(0.0);
            end = stop;
        }
        // A group without *count still has repeat at 0 and fails here as well.
        if (repeat < 1.0 || repeat > 1000.0)
            return engine::Failure("a group (...) must be followed by *count, a whole number from 1 to 1000");
        const std::string body = line.substr(open + 1, close - open - 1);
        std::string copies;
        // The spaces around each copy keep its last note from running into the next copy or the
        // text beside the group.
        for (int i = 0; i < static_cast<int>(repeat); ++i) copies += " " + body + " ";
        line.replace(open, end - open, copies);
        // Checked after each group, because nesting multiplies: ((A4/1)*1000)*1000 is 6,000
        // characters after the inner group and about six million after the outer one, which is
        // refused.
        if (line.size() > 1'000'000)
            return engine::Failure("the groups repeat into more than a million characters of notes");
    }
    if (line.find('(') != std::string::npos) return engine::Failure("a group opened with ( is never closed");
    return line;
}

}  // namespace

// Takes a capital letter, an optional # or b, and an octave from 0 to 9 with nothing after it.
// Callers treat 0 as "not a pitch", which no real pitch can equal.
float AudioRecipeReader::PitchHz(std::string_view name) {
    static constexpr int k_Semitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return 0.0f;
    int semitone = k_Semitones[name[0] - 'A'];
    size_t at = 1;
    // The step may leave the octave's own range, which the sum below absorbs: Cb4 is semitone -1
    // of octave 4 and lands on B3.
    if (name[at] == '#') ++semitone, ++at;
    else if (name[at] == 'b') --semitone, ++at;
    const std::string_view octaveText = name.substr(at);
    int octave = 0;
    auto [end, error] = std::from_chars(octaveText.data(), octaveText.data() + octaveText.size(), octave);
    if (error != std::errc() || end != octaveText.data() + octaveText.size() || octave < 0 || octave > 9) return 0.0f;
    // MIDI numbering, where A4 is 69 and twelve steps double the frequency. A4 gives 12 * 5 + 9 =
    // 69, so 440 Hz; C#5 gives 12 * 6 + 1 = 73, about 554.4 Hz.
    const int midi = 12 * (octave + 1) + semitone;
    return static_cast<float>(440.0 * std::pow(2.0, (midi - 69) / 12.0));
}

// Keeps a running position in beats and converts it to seconds as notes are added. At 0.5 seconds
// per beat, "A4/0.5*2 r/1 C5/1" puts A4 at 0 and 0.25 s and C5 at 1 s, and takes 3 beats.
engine::Result<AudioRecipeReader::Notes> AudioRecipeReader::ParseNotes(std::string_view line, double secondsPerBeat) {
    const engine::Result<std::string> expanded = ExpandGroups(std::string(line));
    if (!expanded) return engine::Failure(expanded.error());
    Notes parsed;
    std::istringstream words{expanded.value()};
    std::string word;
    while (words >> word) {
        const size_t slash = word.find('/');
        if (slash == std::string::npos)
            return engine::Failure("\"" + word + "\" has no length (write it as pitch/beats, such as A4/1)");
        std::string_view length = std::string_view(word).substr(slash + 1);
        double repeat = 1.0;
        // An unreadable repeat becomes 0 and fails the range test, as does a NaN; the floor test
        // then refuses fractions such as 2.5.
        if (const size_t star = length.find('*'); star != std::string_view::npos) {
            repeat = ParseNumber(length.substr(star + 1)).value_or(0.0);
            if (!(repeat >= 1.0 && repeat <= 1000.0) || repeat != std::floor(repeat))
                return engine::Failure("\"" + word + "\": the repeat after * must be a whole number from 1 to 1000");
            length = length.substr(0, star);
        }
        const double noteBeats = ParseNumber(length).value_or(0.0);
        if (!(noteBeats > 0.0))
            return engine::Failure("\"" + word + "\": the length must be a number of beats above 0");
        // The pitches of the note (several for a chord), each perhaps sliding to another.
        std::vector<std::pair<float, float>> pitches;
        const std::string_view pitchText = std::string_view(word).substr(0, slash);
        if (pitchText != "r") {
            size_t from = 0;
            // The bound includes the size itself so that a trailing + leaves an empty last piece,
            // which is refused as a pitch. After the last piece, from is one past the size and the
            // loop ends.
            while (from <= pitchText.size()) {
                const size_t plus = std::min(pitchText.find('+', from), pitchText.size());
                const std::string_view one = pitchText.substr(from, plus - from);
                const size_t arrow = one.find('>');
                const float start = PitchHz(one.substr(0, arrow));
                const float end = arrow == std::string_view::npos ? start : PitchHz(one.substr(arrow + 1));
                if (start <= 0.0f || end <= 0.0f)
                    return engine::Failure("\"" + word + "\": \"" + std::string(one) +
                                           "\" is not a pitch (such as A4, C#5 or Bb2)");
                pitches.emplace_back(start, end);
                from = plus + 1;
            }
        }
        // The notes of a chord share one start, and the position moves on once per repeat, outside
        // the pitch loop. A rest has no pitches, so it adds no note but still takes its time.
        for (int i = 0; i < static_cast<int>(repeat); ++i) {
            for (const auto& [start, end] : pitches)
                parsed.notes.push_back({parsed.beats * secondsPerBeat, noteBeats * secondsPerBeat, start, end, 1.0f});
            parsed.beats += noteBeats;
        }
    }
    return parsed;
}

std::vector<ClipRecipe> AudioRecipeReader::ReadFile(const std::string& folder, const std::string& relativePath) {
    const nlohmann::json document = engine::ReadJsonFile(folder, relativePath);
    const engine::JsonFields fields(document, relativePath);
    const int sampleRate = fields.Int("sampleRate", 44100);
    if (sampleRate < 8000 || sampleRate > 96000) fields.Fail("sampleRate", "must lie between 8000 and 96000");

    std::map<std::string, Instrument> instruments;
    if (fields.Has("instruments")) {
        const engine::JsonFields table = fields.Object("instruments");
        // The raw object supplies the names; the values are read through table, which does the
        // field checks.
        for (const auto& [name, value] : fields.Raw("instruments").items())
            instruments[name] = ReadInstrument(table.Object(name.c_str()));
    }

    std::vector<ClipRecipe> clips;
    for (const engine::JsonFields& entry : fields.Objects("clips", true)) {
        ClipRecipe clip;
        clip.name = entry.String("name");
        clip.sampleRate = sampleRate;
        clip.volume = InRange(entry, "volume", clip.volume, 0.0f, 1.0f);
        const float bpm = InRange(entry, "bpm", 120.0f, 20.0f, 1000.0f);
        const float beats = InRange(entry, "beats", 4.0f, 0.01f, 1000.0f);
        // At 128 beats a minute a beat lasts 0.46875 s, so 32 beats make 15 s. The length needs a
        // limit of its own: 1000 beats at 20 a minute pass both ranges yet last 3000 s.
        const double secondsPerBeat = 60.0 / bpm;
        clip.seconds = beats * secondsPerBeat;
        if (clip.seconds > 120.0) entry.Fail("beats", "the clip would be longer than two minutes");
        for (const engine::JsonFields& trackFields : entry.Objects("tracks", true)) {
            SynthTrack track;
            const std::string name = trackFields.String("instrument");
            auto found = instruments.find(name);
            if (found == instruments.end()) trackFields.Fail("instrument", "no instrument named \"" + name + "\"");
            // A copy, so the track's volume scales this track alone: an instrument at 0.5 on a
            // track at 0.6 plays at 0.3, and other tracks still start from 0.5.
            track.instrument = found->second;
            track.instrument.volume *= InRange(trackFields, "volume", 1.0f, 0.0f, 1.0f);
            engine::Result<Notes> parsed = ParseNotes(trackFields.String("notes"), secondsPerBeat);
            if (!parsed) trackFields.Fail("notes", parsed.error());
            // The margin forgives rounding in sums of fractional beats. A line may also be shorter
            // than the clip.
            if (parsed.value().beats > beats + 1e-6)
                trackFields.Fail("notes", "the notes take " + std::to_string(parsed.value().beats) +
                                              " beats, more than the clip's " + std::to_string(beats));
            track.notes = std::move(parsed).value().notes;
            clip.tracks.push_back(std::move(track));
        }
        clips.push_back(std::move(clip));
    }
    return clips;
}

}  // namespace game::content
