#pragma once

#include "assets/soundgen/Loop.h"

#include <cmath>
#include <numbers>

namespace lullabrook {

// A one-pole low-pass: the smoother of envelopes and the gentlest of tone
// controls (6 dB per octave above its corner).
class OnePole {
public:
    explicit OnePole(double cornerHz) { setCorner(cornerHz); }

    void setCorner(double cornerHz) {
        m_coefficient = 1.0 - std::exp(-2.0 * std::numbers::pi * cornerHz / kSampleRate);
    }
    double process(double input) { return m_state += m_coefficient * (input - m_state); }
    double value() const { return m_state; }

private:
    double m_coefficient = 1.0;
    double m_state = 0.0;
};

}  // namespace lullabrook
