#pragma once

#include "assets/soundgen/Loop.h"

#include <cmath>

// Small operations on whole signals, used when the layers of a sound are put
// together.
namespace lullabrook::layers {

inline double rms(const Signal& signal) {
    double energy = 0.0;
    for (double v : signal) {
        energy += v * v;
    }
    return std::sqrt(energy / static_cast<double>(signal.size()));
}

// Scales a layer to an RMS of 1, so that the weights a sound mixes its
// layers with are their relative levels.
inline void normalise(Signal& signal) {
    const double level = rms(signal);
    if (level > 0.0) {
        for (double& v : signal) {
            v /= level;
        }
    }
}

inline void scale(Signal& signal, double gain) {
    for (double& v : signal) {
        v *= gain;
    }
}

inline void addScaled(Signal& into, const Signal& layer, double gain) {
    for (std::size_t i = 0; i < into.size(); ++i) {
        into[i] += gain * layer[i];
    }
}

// Maps a control signal of RMS 1 onto 0 to 1, smoothly: 0.5 where the
// control is 0, about 0.12 and 0.88 at minus and plus one RMS.
inline double toUnit(double control) {
    return 0.5 + 0.5 * std::tanh(control);
}

// 0 below edge0, 1 above edge1, a smooth S in between.
inline double smoothStep(double edge0, double edge1, double x) {
    const double t = std::fmin(1.0, std::fmax(0.0, (x - edge0) / (edge1 - edge0)));
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace lullabrook::layers
