#include "Layers.h"
#include "Recipes.h"
#include "Shapes.h"
#include "Svf.h"

#include <algorithm>
#include <cmath>

namespace lullabrook {

namespace {

// One crackle: a pocket of sap or gas bursting. A sharp snap (a click of
// about a millisecond above 1.5 kHz) and then 20 to 30 ms of decaying noise
// through a band-pass at a random 100 Hz to 1 kHz, the ring of the split
// wood. Each part is scaled by its own peak, so that level is the crackle's
// peak whatever the band.
void addCrackle(Signal& out, std::size_t start, double level, Random& rng) {
    const std::size_t n = out.size();
    const double duration = rng.uniform(0.020, 0.030);
    const double decay = duration / 4.0;
    Svf body;
    body.setFrequency(rng.logUniform(100.0, 1000.0), rng.uniform(1.5, 4.0));
    Svf snap;
    snap.setFrequency(rng.logUniform(1500.0, 5000.0), 0.7);
    const double snapShare = rng.uniform(0.3, 0.8);
    const auto frames = static_cast<std::size_t>(duration * 1.6 * kSampleRate);
    Signal ring(frames);
    Signal click(frames);
    double ringPeak = 0.0;
    double clickPeak = 0.0;
    for (std::size_t k = 0; k < frames; ++k) {
        const double t = static_cast<double>(k) / kSampleRate;
        const double excitation = rng.gaussian();
        ring[k] = body.process(excitation * std::exp(-t / decay)).band;
        click[k] = snap.process(excitation * std::exp(-t / 0.0006)).high;
        ringPeak = std::max(ringPeak, std::fabs(ring[k]));
        clickPeak = std::max(clickPeak, std::fabs(click[k]));
    }
    for (std::size_t k = 0; k < frames; ++k) {
        out[(start + k) % n] +=
            level * (ring[k] / ringPeak + snapShare * click[k] / clickPeak) / (1.0 + snapShare);
    }
}

// A spark: a tiny tick of 1 to 4 ms above 2 kHz.
void addSpark(Signal& out, std::size_t start, double level, Random& rng) {
    const std::size_t n = out.size();
    const double decay = rng.uniform(0.001, 0.004) / 4.0;
    Svf tone;
    tone.setFrequency(rng.logUniform(2000.0, 6000.0), 0.9);
    const auto frames = static_cast<std::size_t>(5.0 * decay * kSampleRate) + 1;
    for (std::size_t k = 0; k < frames; ++k) {
        const double t = static_cast<double>(k) / kSampleRate;
        out[(start + k) % n] += level * tone.process(rng.gaussian() * std::exp(-t / decay)).high;
    }
}

}  // namespace

Signal makeFire(const Loop& loop, Random& rng) {
    const std::size_t n = loop.frames();
    Random flames = rng.split();
    Random hissing = rng.split();
    Random crackling = rng.split();

    // Lapping: noise around 30 Hz, overdriven so that it flaps with
    // harmonics, the offset this leaves taken out, then kept below 300 Hz.
    const Signal lapSource =
        loop.shapedNoise(flames, [](double f) { return shapes::bandPass(f, 30.0, 1.2); });
    const Signal lapLevel = loop.modulator(flames, 0.1, 1.0);
    Signal lapping(n);
    Svf dcBlock;
    dcBlock.setFrequency(20.0, 0.7071);
    Svf tone;
    tone.setFrequency(300.0, 0.7071);
    loop.run(3.0, [&](std::size_t i, bool keep) {
        const double driven = std::tanh(2.5 * lapSource[i]);
        const double value = tone.process(dcBlock.process(driven).high).low;
        if (keep) {
            lapping[i] = value * (0.6 + 0.8 * layers::toUnit(lapLevel[i]));
        }
    });
    layers::normalise(lapping);

    // The breath of the flames: pink noise 80 Hz to 1 kHz, rising and
    // falling a few times a second.
    Signal breath = loop.shapedNoise(flames, [](double f) {
        return shapes::highPass(f, 80.0) * shapes::lowPass(f, 1000.0) / std::sqrt(f);
    });
    const Signal breathLevel = loop.modulator(flames, 0.3, 3.0);
    for (std::size_t i = 0; i < n; ++i) {
        breath[i] *= 0.4 + layers::toUnit(breathLevel[i]);
    }
    layers::normalise(breath);

    // Hiss: noise above 2.5 kHz times a slow random envelope raised to the
    // eighth power, so that it is mostly faint with rare loud bursts, as
    // when steam or gas escapes.
    Signal hiss = loop.shapedNoise(
        hissing, [](double f) { return shapes::highPass(f, 2500.0) * shapes::lowPass(f, 9000.0); });
    const Signal hissLevel = loop.modulator(hissing, 0.3, 4.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double level = layers::toUnit(hissLevel[i]);
        const double squared = level * level;
        hiss[i] *= 0.05 + squared * squared * squared * squared;
    }
    layers::normalise(hiss);

    // Crackles, a few a second and bunched, and many faint sparks.
    Signal crackles(n, 0.0);
    const Signal bunching = loop.modulator(crackling, 0.1, 1.0);
    const auto share = [&](std::size_t i) { return layers::toUnit(1.5 * bunching[i]); };
    for (const std::size_t frame : loop.poissonEvents(crackling, 9.0, share)) {
        addCrackle(crackles, frame, std::pow(10.0, -crackling.uniform(0.0, 18.0) / 20.0), crackling);
    }
    for (const std::size_t frame : loop.poissonEvents(crackling, 25.0)) {
        addSpark(crackles, frame, 0.15 * std::pow(10.0, -crackling.uniform(0.0, 20.0) / 20.0), crackling);
    }
    layers::normalise(crackles);

    Signal out = lapping;
    layers::scale(out, 0.6);
    layers::addScaled(out, breath, 0.35);
    layers::addScaled(out, hiss, 0.3);
    layers::addScaled(out, crackles, 0.55);
    return out;
}

}  // namespace lullabrook
