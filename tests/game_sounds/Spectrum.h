/*
 * Measures how much of a clip's energy lies above a given frequency, so tests can detect aliasing
 * as a single number from 0 to 1. EnergyShareAbove cuts the samples into overlapping frames,
 * windows them, and sums the energies that Fft yields per bin.
 */
#pragma once

#include <complex>
#include <cmath>
#include <numbers>
#include <vector>

// The share of a signal's energy above a frequency, from Hann-windowed spectra of 2048-sample
// frames: how a listener's analyser would see a clip.
inline void Fft(std::vector<std::complex<double>>& values) {
    // Works in place and needs a power-of-two size. The first loop sorts the values into
    // bit-reversed order; with n = 8, index 1 swaps with 4, and i < j stops the pair from being
    // swapped back.
    const size_t n = values.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(values[i], values[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
        const std::complex<double> root(std::cos(angle), std::sin(angle));
        for (size_t start = 0; start < n; start += length) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < length / 2; ++k, w *= root) {
                const auto even = values[start + k], odd = values[start + k + length / 2] * w;
                values[start + k] = even + odd;
                values[start + k + length / 2] = even - odd;
            }
        }
    }
}

inline double EnergyShareAbove(const std::vector<float>& samples, int sampleRate, double hz) {
    constexpr size_t k_Frame = 2048;
    double above = 0.0, total = 0.0;
    // A tail shorter than a frame is skipped, so fewer than 2048 samples give 0, just as silence
    // does.
    for (size_t start = 0; start + k_Frame <= samples.size(); start += k_Frame / 2) {
        std::vector<std::complex<double>> frame(k_Frame);
        for (size_t i = 0; i < k_Frame; ++i) {
            const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / (k_Frame - 1));
            frame[i] = samples[start + i] * window;
        }
        Fft(frame);
        // Real input mirrors the upper half, so only bins below it count; bin 0, the constant
        // offset, is left out.
        for (size_t bin = 1; bin < k_Frame / 2; ++bin) {
            const double energy = std::norm(frame[bin]);
            total += energy;
            if (static_cast<double>(bin) * sampleRate / k_Frame > hz) above += energy;
        }
    }
    return total > 0.0 ? above / total : 0.0;
}
