#include "game/content/Synthesizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace game::content {

namespace {

constexpr double k_Pi = std::numbers::pi;
constexpr float k_Tau = 2.0f * std::numbers::pi_v<float>;
constexpr int k_MaxPartials = 64;
constexpr double k_ShortestRamp = 0.002;  // seconds: below this a ramp is heard as a click

// Partial k (from 1) of each waveform's Fourier series, scaled so that the full wave peaks near 1.
float PartialAmplitude(Waveform wave, int k) {
    constexpr float k_InvPi = std::numbers::inv_pi_v<float>;
    const float kf = static_cast<float>(k);
    switch (wave) {
        case Waveform::SINE: return k == 1 ? 1.0f : 0.0f;
        case Waveform::SAW: return 2.0f * k_InvPi * (k % 2 ? 1.0f : -1.0f) / kf;
        case Waveform::SQUARE: return k % 2 ? 4.0f * k_InvPi / kf : 0.0f;
        case Waveform::TRIANGLE:
            return k % 2 ? 8.0f * k_InvPi * k_InvPi * ((k / 2) % 2 ? -1.0f : 1.0f) / (kf * kf) : 0.0f;
    }
    return 0.0f;
}

// Partials fade out over the top quarter of the band, so that a sliding pitch loses them
// gradually instead of with a step.
float Taper(float hz, float limit) { return std::clamp((limit - hz) / (0.25f * limit), 0.0f, 1.0f); }

// White noise through two second-order low-pass filters: a soft hiss whose energy falls
// steeply above the cutoff and vanishes toward the top of the band.
class FilteredNoise {
public:
    FilteredNoise(float cutoffHz, int sampleRate, uint32_t seed) : m_State(seed ? seed : 0x9E3779B9u) {
        // A Butterworth section by the bilinear transform: its zeros sit at half the rate.
        const double w = 2.0 * k_Pi * std::min<double>(cutoffHz, 0.45 * sampleRate) / sampleRate;
        const double alpha = std::sin(w) / std::sqrt(2.0);
        const double a0 = 1.0 + alpha;
        m_B0 = (1.0 - std::cos(w)) / 2.0 / a0;
        m_B1 = (1.0 - std::cos(w)) / a0;
        m_A1 = -2.0 * std::cos(w) / a0;
        m_A2 = (1.0 - alpha) / a0;
        m_Gain = std::min(4.0, std::sqrt(sampleRate / (4.0 * cutoffHz)) * 1.7);
    }

    float Next() {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 17;
        m_State ^= m_State << 5;
        double value = static_cast<double>(m_State) / 4294967295.0 * 2.0 - 1.0;
        for (Section& section : m_Sections) {
            const double out = m_B0 * value + m_B1 * section.x1 + m_B0 * section.x2 - m_A1 * section.y1 - m_A2 * section.y2;
            section.x2 = section.x1;
            section.x1 = value;
            section.y2 = section.y1;
            section.y1 = out;
            value = out;
        }
        return static_cast<float>(value * m_Gain);
    }

private:
    struct Section {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };
    uint32_t m_State;
    double m_B0 = 0.0, m_B1 = 0.0, m_A1 = 0.0, m_A2 = 0.0;
    double m_Gain = 1.0;
    Section m_Sections[2];
};

// The weights of the partials at one pitch; how many there are.
int Partials(const Instrument& instrument, float hz, float limit, float* weights) {
    const int most = std::clamp(instrument.harmonics, 1, k_MaxPartials);
    int count = 0;
    for (int k = 1; k <= most; ++k) {
        const float partialHz = hz * static_cast<float>(k);
        if (partialHz >= limit) break;
        weights[k - 1] = PartialAmplitude(instrument.wave, k) * Taper(partialHz, limit);
        count = k;
    }
    return count;
}

void RenderNote(const Instrument& instrument, const SynthNote& note, int sampleRate, float limit, uint32_t seed,
                std::vector<float>& out) {
    const double rate = sampleRate;
    const auto total = static_cast<int64_t>(out.size());
    const int64_t first = std::max<int64_t>(0, std::llround(note.start * rate));
    const int64_t length = std::min<int64_t>(std::llround(note.seconds * rate), total - first);
    if (length < 4 || note.fromHz <= 0.0f || note.toHz <= 0.0f) return;

    // Ramps in and out, never shorter than a click nor longer than half the note.
    const auto ramp = [&](double seconds) {
        const auto samples = static_cast<int64_t>(std::max(seconds, k_ShortestRamp) * rate);
        return std::clamp<int64_t>(samples, 1, length / 2);
    };
    const int64_t attack = ramp(instrument.attack);
    const int64_t release = ramp(instrument.release);
    const float sustain = std::clamp(instrument.sustain, 0.0f, 1.0f);
    // The decay falls to 5% of the way above the sustain in `decay` seconds.
    const float decayFactor =
        instrument.decay > 0.0f ? static_cast<float>(std::exp(-3.0 / (instrument.decay * rate))) : 0.0f;
    float decayLevel = 1.0f;

    const bool glides = note.fromHz != note.toHz;
    const int64_t glideLength =
        instrument.glideSeconds > 0.0f ? std::min<int64_t>(std::llround(instrument.glideSeconds * rate), length) : length;
    const double glideStep = glides ? std::pow(static_cast<double>(note.toHz) / note.fromHz, 1.0 / glideLength) : 1.0;
    double hz = note.fromHz;

    float weights[k_MaxPartials] = {};
    int partials = Partials(instrument, static_cast<float>(hz), limit, weights);
    double stepCos = std::cos(2.0 * k_Pi * hz / rate), stepSin = std::sin(2.0 * k_Pi * hz / rate);
    double phaseCos = 1.0, phaseSin = 0.0;

    const float noiseShare = std::clamp(instrument.noise, 0.0f, 1.0f);
    FilteredNoise noise(std::max(instrument.noiseHz, 20.0f), sampleRate, seed);
    const float level = instrument.volume * note.volume;

    for (int64_t i = 0; i < length; ++i) {
        float envelope = sustain + (1.0f - sustain) * decayLevel;
        if (i < attack) {
            envelope *= static_cast<float>(0.5 - 0.5 * std::cos(k_Pi * static_cast<double>(i) / attack));
        } else {
            decayLevel *= decayFactor;
        }
        if (i >= length - release)  // reaches exactly 0 on the note's last sample
            envelope *= static_cast<float>(0.5 - 0.5 * std::cos(k_Pi * static_cast<double>(length - 1 - i) / release));

        // The partials from the phase by the Chebyshev recurrence: sin((k+1)x) = 2cos(x)sin(kx) - sin((k-1)x).
        float tone = 0.0f;
        if (partials > 0) {
            const float twiceCos = static_cast<float>(2.0 * phaseCos);
            float previous = 0.0f, current = static_cast<float>(phaseSin);
            tone = weights[0] * current;
            for (int k = 1; k < partials; ++k) {
                const float next = twiceCos * current - previous;
                previous = current;
                current = next;
                tone += weights[k] * current;
            }
        }
        float sample = (1.0f - noiseShare) * tone;
        if (noiseShare > 0.0f) sample += noiseShare * noise.Next();
        out[static_cast<size_t>(first + i)] += level * envelope * sample;

        // On to the next sample's phase: a rotation, kept on the unit circle.
        const double rotatedCos = phaseCos * stepCos - phaseSin * stepSin;
        phaseSin = phaseSin * stepCos + phaseCos * stepSin;
        phaseCos = rotatedCos;
        if ((i & 255) == 255) {
            const double norm = 1.0 / std::sqrt(phaseCos * phaseCos + phaseSin * phaseSin);
            phaseCos *= norm;
            phaseSin *= norm;
        }
        if (glides && i < glideLength) {
            hz *= glideStep;
            stepCos = std::cos(2.0 * k_Pi * hz / rate);
            stepSin = std::sin(2.0 * k_Pi * hz / rate);
            partials = Partials(instrument, static_cast<float>(hz), limit, weights);
        }
    }
}

}  // namespace

float Synthesizer::BandLimit(int sampleRate) { return std::min(0.4f * static_cast<float>(sampleRate), 16000.0f); }

std::vector<float> Synthesizer::RenderSamples(const ClipRecipe& recipe) {
    const int rate = std::max(recipe.sampleRate, 1000);
    const auto frames = static_cast<size_t>(std::max<int64_t>(1, std::llround(recipe.seconds * rate)));
    std::vector<float> samples(frames, 0.0f);
    const float limit = BandLimit(rate);
    uint32_t seed = 0x2545F491u;  // the same noise every time, so that a clip sounds the same on every start
    for (const SynthTrack& track : recipe.tracks)
        for (const SynthNote& note : track.notes) RenderNote(track.instrument, note, rate, limit, seed += 0x61C88647u, samples);

    float peak = 0.0f;
    for (float sample : samples) peak = std::max(peak, std::fabs(sample));
    if (peak > 0.0f) {
        const float scale = std::clamp(recipe.volume, 0.0f, 1.0f) / peak;
        for (float& sample : samples) sample *= scale;
    }
    return samples;
}

std::shared_ptr<const engine::AudioClip> Synthesizer::Render(const ClipRecipe& recipe) {
    return engine::AudioClip::FromFloat(recipe.name, RenderSamples(recipe), 1, std::max(recipe.sampleRate, 1000));
}

}  // namespace game::content
