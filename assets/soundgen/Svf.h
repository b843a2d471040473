#pragma once

#include "assets/soundgen/Loop.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lullabrook {

// A state-variable filter in the trapezoidal (zero-delay feedback) form: it
// gives low-pass, band-pass and high-pass outputs at once and stays stable
// and quiet while its centre frequency moves from sample to sample, which is
// what the swelling surf and the wind's whistles need.
class Svf {
public:
    struct Output {
        double low;
        double band;  // peak gain 1 at the centre frequency
        double high;
    };

    Svf() { setFrequency(1000.0, 0.7071); }

    // hz: corner or centre frequency, kept below 45 % of the rate; q: the
    // resonance (0.7071 for a flat low-pass, 20 to 50 for a whistle).
    void setFrequency(double hz, double q) {
        const double limited = std::clamp(hz, 1.0, 0.45 * kSampleRate);
        const double g = std::tan(std::numbers::pi * limited / kSampleRate);
        m_k = 1.0 / q;
        m_a1 = 1.0 / (1.0 + g * (g + m_k));
        m_a2 = g * m_a1;
        m_a3 = g * m_a2;
    }

    Output process(double input) {
        const double v3 = input - m_ic2;
        const double v1 = m_a1 * m_ic1 + m_a2 * v3;
        const double v2 = m_ic2 + m_a2 * m_ic1 + m_a3 * v3;
        m_ic1 = 2.0 * v1 - m_ic1;
        m_ic2 = 2.0 * v2 - m_ic2;
        return {v2, m_k * v1, input - m_k * v1 - v2};
    }

private:
    double m_k = 1.0;
    double m_a1 = 0.0;
    double m_a2 = 0.0;
    double m_a3 = 0.0;
    double m_ic1 = 0.0;
    double m_ic2 = 0.0;
};

}  // namespace lullabrook
