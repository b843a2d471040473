#include "assets/soundgen/Bubble.h"

#include <cmath>
#include <numbers>

namespace lullabrook {

Bubble Bubble::ofRadius(double radiusMetres, double rise, double gain) {
    const double r = radiusMetres;
    const double decay = 0.13 / r + 0.0072 / std::pow(r, 1.5);
    return Bubble(3.0 / r, decay, rise * decay, gain * std::pow(r / 0.001, 1.5));
}

Bubble::Bubble(double frequencyHz, double decayPerSecond, double risePerSecond, double amplitude)
    : m_frequency(frequencyHz), m_decay(decayPerSecond), m_rise(risePerSecond), m_amplitude(amplitude) {}

void Bubble::addTo(Signal& out, std::size_t start) const {
    const std::size_t frames = out.size();
    const double dt = 1.0 / kSampleRate;
    // The sine is turned by a rotating unit vector rather than by sin() per
    // frame: the step angle grows linearly with time (the rising pitch),
    // so the step itself is turned by a fixed small angle each frame.
    const double step0 = 2.0 * std::numbers::pi * m_frequency * dt;
    const double stepGrowth = 2.0 * std::numbers::pi * m_frequency * m_rise * dt * dt;
    const double maxStep = 2.0 * std::numbers::pi * 10000.0 * dt;
    const auto length = static_cast<std::size_t>(std::log(1000.0) / m_decay * kSampleRate) + 1;
    const double fade = std::exp(-m_decay * dt);

    double re = 1.0;  // the phasor; its imaginary part is the sine
    double im = 0.0;
    double stepRe = std::cos(step0);
    double stepIm = std::sin(step0);
    const double turnRe = std::cos(stepGrowth);
    const double turnIm = std::sin(stepGrowth);
    double step = step0;
    double amplitude = m_amplitude;
    std::size_t frame = start % frames;
    for (std::size_t i = 0; i < length; ++i) {
        out[frame] += amplitude * im;
        const double nextRe = re * stepRe - im * stepIm;
        im = re * stepIm + im * stepRe;
        re = nextRe;
        if (step < maxStep) {
            const double nextStepRe = stepRe * turnRe - stepIm * turnIm;
            stepIm = stepRe * turnIm + stepIm * turnRe;
            stepRe = nextStepRe;
            step += stepGrowth;
        }
        amplitude *= fade;
        if (++frame == frames) {
            frame = 0;
        }
    }
}

}  // namespace lullabrook
