#include "Bubble.h"
#include "Layers.h"
#include "OnePole.h"
#include "Recipes.h"
#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lullabrook {

namespace {

// What sets a light shower apart from a downpour.
struct Rain {
    double dropRate;     // drops per second on average
    double rangeDb;      // drop levels spread over this many decibels below the loudest
    double bubbleShare;  // share of the drops that trap a bubble and ring
    double bedHighPass;  // Hz: the corner of the hiss of distant rain
    double bed;          // weight of that hiss
    double roar;         // weight of the 100 to 300 Hz roar of a downpour
    double wanderDb;     // the rain's strength drifts this much either way
};

// One drop's impact: a click of 0.3 to 0.8 ms, a burst of noise under a
// smooth window, dulled by a low-pass of its own (far drops and soft ground
// sound duller) and scaled so that its peak is the drop's level.
void addImpact(Signal& out, std::size_t start, double level, Random& rng) {
    const std::size_t n = out.size();
    const auto frames = static_cast<std::size_t>(rng.uniform(0.0003, 0.0008) * kSampleRate) + 2;
    OnePole tone(rng.logUniform(1500.0, 9000.0));
    double pulse[24] = {};
    double peak = 0.0;
    for (std::size_t k = 0; k < frames; ++k) {
        const double window =
            std::sin(std::numbers::pi * static_cast<double>(k) / static_cast<double>(frames));
        pulse[k] = tone.process(window * window * rng.gaussian());
        peak = std::max(peak, std::fabs(pulse[k]));
    }
    for (std::size_t k = 0; k < frames && peak > 0.0; ++k) {
        out[(start + k) % n] += level * pulse[k] / peak;
    }
}

Signal makeRain(const Loop& loop, Random& rng, const Rain& rain) {
    const std::size_t n = loop.frames();
    Random strength = rng.split();
    Random drops = rng.split();
    Random bedNoise = rng.split();

    // The strength of the rain drifts slowly: the drop rate and the hiss
    // follow it.
    const Signal wander = loop.modulator(strength, 0.02, 0.2);
    const double wanderLimit = std::pow(10.0, rain.wanderDb / 20.0);
    Signal strengthGain(n);  // within wanderDb either way of 1
    for (std::size_t i = 0; i < n; ++i) {
        strengthGain[i] = std::exp(std::log(wanderLimit) * std::tanh(wander[i]));
    }

    Signal dropLayer(n, 0.0);
    const auto share = [&](std::size_t i) { return strengthGain[i] / wanderLimit; };
    for (const std::size_t frame : loop.poissonEvents(drops, rain.dropRate * wanderLimit, share)) {
        const double level = std::pow(10.0, -drops.uniform(0.0, rain.rangeDb) / 20.0);
        addImpact(dropLayer, frame, 0.7 * level, drops);
        if (drops.chance(rain.bubbleShare)) {
            // The bubble a drop traps rings 10 to 20 ms with a rising pitch:
            // radii of 0.5 to 2 mm, 1.5 to 6 kHz.
            const double radius = drops.logUniform(0.0005, 0.002);
            const double ring = level * drops.uniform(0.4, 1.0) / std::pow(radius / 0.001, 1.5);
            const auto delay = static_cast<std::size_t>(drops.uniform(0.0005, 0.002) * kSampleRate);
            Bubble::ofRadius(radius, drops.uniform(0.1, 0.4), ring).addTo(dropLayer, frame + delay);
        }
    }
    layers::normalise(dropLayer);

    Signal bed = loop.shapedNoise(bedNoise, [&](double f) {
        return shapes::highPass(f, rain.bedHighPass) * shapes::lowPass(f, 9000.0) / std::sqrt(f);
    });
    for (std::size_t i = 0; i < n; ++i) {
        bed[i] *= strengthGain[i];
    }
    layers::normalise(bed);

    Signal out = dropLayer;
    layers::addScaled(out, bed, rain.bed);
    if (rain.roar > 0.0) {
        Signal roar = loop.shapedNoise(
            bedNoise, [](double f) { return shapes::highPass(f, 100.0, 3) * shapes::lowPass(f, 300.0, 3); });
        for (std::size_t i = 0; i < n; ++i) {
            roar[i] *= strengthGain[i];
        }
        layers::addScaled(out, roar, rain.roar);
    }
    return out;
}

}  // namespace

Signal makeLightRain(const Loop& loop, Random& rng) {
    return makeRain(loop, rng,
                    Rain{.dropRate = 60.0,
                         .rangeDb = 30.0,
                         .bubbleShare = 0.45,
                         .bedHighPass = 500.0,
                         .bed = 0.6,
                         .roar = 0.0,
                         .wanderDb = 1.0});
}

Signal makeHeavyRain(const Loop& loop, Random& rng) {
    return makeRain(loop, rng,
                    Rain{.dropRate = 3000.0,
                         .rangeDb = 36.0,
                         .bubbleShare = 0.15,
                         .bedHighPass = 200.0,
                         .bed = 0.9,
                         .roar = 0.5,
                         .wanderDb = 2.0});
}

}  // namespace lullabrook
