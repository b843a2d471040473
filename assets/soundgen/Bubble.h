#pragma once

#include "assets/soundgen/Loop.h"

#include <cstddef>

namespace lullabrook {

// The ring of one air bubble in water: a sine at the bubble's resonance that
// dies away exponentially while its pitch rises, as it does when the bubble
// nears the surface. Streams, waterfalls, rain and foam are made of many.
class Bubble {
public:
    // The bubble of radius radiusMetres: resonance 3 / r Hz (the Minnaert
    // frequency: 3 kHz at 1 mm), damping 0.13 / r + 0.0072 / r^1.5 per second
    // (viscous and thermal losses), loudness growing as r^1.5 and scaled here
    // to 1 at 1 mm. rise: relative pitch rise per time constant, 0 for a deep
    // bubble, about 0.1 to 1 near the surface.
    static Bubble ofRadius(double radiusMetres, double rise, double gain);

    Bubble(double frequencyHz, double decayPerSecond, double risePerSecond, double amplitude);

    double frequency() const { return m_frequency; }
    double decay() const { return m_decay; }

    // Adds the ring into out from frame start on, until it has fallen 60 dB;
    // the pitch stops rising at 10 kHz. Past the end of the loop the ring
    // goes on at the start.
    void addTo(Signal& out, std::size_t start) const;

private:
    double m_frequency;
    double m_decay;
    double m_rise;
    double m_amplitude;
};

}  // namespace lullabrook
