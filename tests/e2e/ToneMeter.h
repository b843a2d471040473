#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace lullabrook::test {

// Measures the amplitude of one sine in a window of recorded samples with
// the Goertzel recurrence. A tone that completes a whole number of periods in
// the window is measured exactly and leaks nothing into the other tones'
// frequencies, so with a 100 ms window every tone at a multiple of 10 Hz is
// measured on its own.
class ToneMeter {
public:
    // Peak amplitude (full scale 1.0) of the sine at frequency (Hz) in
    // samples [from, from + count), recorded at rate samples per second.
    static double amplitude(const std::vector<float>& samples, std::size_t from, std::size_t count,
                            double frequency, double rate) {
        const double omega = 2.0 * std::numbers::pi * frequency / rate;
        const double coefficient = 2.0 * std::cos(omega);
        double s1 = 0.0, s2 = 0.0;
        for (std::size_t i = from; i < from + count; ++i) {
            const double s0 = samples[i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(count);
    }

    // The ratio of two amplitudes in decibels; silence is a very low number
    // rather than minus infinity, so that it compares and prints plainly.
    static double decibels(double amplitude, double reference) {
        return 20.0 * std::log10(std::max(amplitude, 1e-12) / reference);
    }
};

}  // namespace lullabrook::test
