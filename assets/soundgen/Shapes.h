#pragma once

#include <cmath>

// Magnitude responses, as functions of frequency in hertz, from which the
// noise layers' spectra are put together (Loop::shapedNoise): multiplying
// them cascades the filters.
namespace lullabrook::shapes {

// x to a small whole power, by multiplication (these run once per
// frequency bin, over a million times per layer).
inline double power(double x, int n) {
    double result = 1.0;
    for (int i = 0; i < n; ++i) {
        result *= x;
    }
    return result;
}

// Butterworth high-pass of the given order: -3 dB at the corner.
inline double highPass(double f, double corner, int order = 2) {
    return 1.0 / std::sqrt(1.0 + power(corner / f, 2 * order));
}

// Butterworth low-pass of the given order: -3 dB at the corner.
inline double lowPass(double f, double corner, int order = 2) {
    return 1.0 / std::sqrt(1.0 + power(f / corner, 2 * order));
}

// Second-order resonance with peak gain 1 at the centre; its -3 dB width is
// centre / q.
inline double bandPass(double f, double centre, double q) {
    const double x = f / centre;
    return (x / q) / std::sqrt((1.0 - x * x) * (1.0 - x * x) + (x / q) * (x / q));
}

// A spectrum that falls by dbPerOctave (negative) from 1 at 1 kHz: -3 for
// pink noise, -6 for brown.
inline double slope(double f, double dbPerOctave) {
    return std::pow(f / 1000.0, dbPerOctave / 20.0 / std::log10(2.0));
}

}  // namespace lullabrook::shapes
