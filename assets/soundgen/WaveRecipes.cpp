#include "Bubble.h"
#include "Layers.h"
#include "OnePole.h"
#include "Recipes.h"
#include "Shapes.h"
#include "Svf.h"

#include <algorithm>
#include <cmath>

namespace lullabrook {

namespace {

// What sets light surf apart from heavy surf.
struct Surf {
    double minGap;  // seconds between breakers
    double maxGap;
    double minRise;  // seconds from the swell's start to the break
    double maxRise;
    double minWash;  // time constant of the washing decay, seconds
    double maxWash;
    double jitterDb;     // breaker levels spread this much either way
    double calmCutoff;   // Hz: the low-pass of the surf between breakers
    double breakCutoff;  // Hz: ... at the moment of breaking
    double sea;          // level of the distant sea between breakers (a breaker peaks at 1)
    double foam;         // weight of the foam layer
    double foamBubbles;  // bubbles per second at the height of the foam
    double rumble;       // weight of the 40 to 120 Hz rumble under the breakers
};

Signal makeSurf(const Loop& loop, Random& rng, const Surf& surf) {
    const std::size_t n = loop.frames();
    Random timing = rng.split();
    Random bodyNoise = rng.split();
    Random foamNoise = rng.split();
    Random foamBubbles = rng.split();
    Random low = rng.split();

    // Envelopes of the breakers: the swell builds over its rise, breaks, and
    // washes out exponentially; the foam starts at the break with the crash
    // (a burst that dies within a second or two) and then fizzes out a
    // little slower than the swell. Each breaker is placed round the loop,
    // so the wash of the last one runs on into the start.
    Signal swell(n, 0.0);
    Signal foam(n, 0.0);
    for (const double peak : loop.jitteredEvents(timing, surf.minGap, surf.maxGap)) {
        const double rise = timing.uniform(surf.minRise, surf.maxRise);
        const double wash = timing.uniform(surf.minWash, surf.maxWash);
        const double level = std::pow(10.0, timing.uniform(-surf.jitterDb, surf.jitterDb) / 20.0);
        const auto peakFrame = static_cast<std::size_t>(peak * kSampleRate);
        const auto riseFrames = static_cast<std::size_t>(rise * kSampleRate);
        const auto washFrames = static_cast<std::size_t>(7.0 * wash * kSampleRate);
        const std::size_t first = peakFrame + n - riseFrames;
        for (std::size_t k = 0; k < riseFrames; ++k) {
            const double u = static_cast<double>(k) / static_cast<double>(riseFrames);
            swell[(first + k) % n] += level * u * u;
        }
        // The decays as running products: one multiplication a frame
        // instead of an exponential.
        const double washStep = std::exp(-1.0 / (wash * kSampleRate));
        const double foamStep = std::exp(-1.0 / (1.3 * wash * kSampleRate));
        const double crashStep = std::exp(-1.0 / (0.6 * kSampleRate));
        const double foamRiseStep = std::exp(-1.0 / (0.08 * kSampleRate));
        double washLevel = level;
        double foamLevel = level;
        double crashLevel = level;
        double foamRise = 1.0;  // what is left of the foam's rise still to come
        for (std::size_t k = 0; k < washFrames; ++k) {
            const std::size_t frame = (peakFrame + k) % n;
            swell[frame] += washLevel;
            foam[frame] += (foamLevel + crashLevel) * (1.0 - foamRise);
            washLevel *= washStep;
            foamLevel *= foamStep;
            crashLevel *= crashStep;
            foamRise *= foamRiseStep;
        }
    }

    // The water's roar: brown-pink noise through a low-pass whose corner
    // follows the swell, dark between breakers and bright as one breaks.
    const Signal source =
        loop.shapedNoise(bodyNoise, [](double f) { return shapes::highPass(f, 40.0) * std::pow(f, -0.7); });
    const Signal seaWander = loop.modulator(low, 0.02, 0.2);
    const double peakSwell = *std::max_element(swell.begin(), swell.end());
    Signal body(n);
    Svf first;
    Svf second;
    loop.run(2.0, [&](std::size_t i, bool keep) {
        if (i % 16 == 0) {
            const double openness = std::pow(std::min(1.0, swell[i] / peakSwell), 1.5);
            const double cutoff = surf.calmCutoff * std::pow(surf.breakCutoff / surf.calmCutoff, openness);
            first.setFrequency(cutoff, 0.7071);
            second.setFrequency(cutoff, 0.7071);
        }
        const double filtered = second.process(first.process(source[i]).low).low;
        if (keep) {
            body[i] = filtered * (surf.sea * (1.0 + 0.3 * seaWander[i]) + swell[i]);
        }
    });
    layers::normalise(body);

    // Foam: a fizzing hiss above 2 kHz that flutters, and the pops of the
    // tiny bubbles it is made of (0.3 to 1 mm: 3 to 10 kHz).
    const Signal hiss = loop.shapedNoise(
        foamNoise, [](double f) { return shapes::highPass(f, 2000.0) * shapes::lowPass(f, 9000.0); });
    const Signal flutter = loop.modulator(foamNoise, 6.0, 40.0);
    const double peakFoam = *std::max_element(foam.begin(), foam.end());
    Signal foamLayer(n);
    for (std::size_t i = 0; i < n; ++i) {
        foamLayer[i] = hiss[i] * foam[i] * std::max(0.0, 1.0 + 0.45 * flutter[i]);
    }
    layers::normalise(foamLayer);
    Signal pops(n, 0.0);
    for (const std::size_t frame : loop.poissonEvents(foamBubbles, surf.foamBubbles,
                                                      [&](std::size_t i) { return foam[i] / peakFoam; })) {
        const double radius = foamBubbles.logUniform(0.0003, 0.001);
        Bubble::ofRadius(radius, foamBubbles.uniform(0.0, 0.5), foamBubbles.uniform(0.2, 1.0))
            .addTo(pops, frame);
    }
    layers::normalise(pops);
    layers::addScaled(foamLayer, pops, 0.5);
    layers::normalise(foamLayer);

    Signal out = body;
    layers::addScaled(out, foamLayer, surf.foam);

    if (surf.rumble > 0.0) {
        // The thud of heavy water: 40 to 120 Hz, swelling a moment after
        // the break.
        const Signal rumble = loop.shapedNoise(
            low, [](double f) { return shapes::highPass(f, 40.0, 4) * shapes::lowPass(f, 120.0, 4); });
        Signal layer(n);
        OnePole lag(0.4);
        loop.run(8.0, [&](std::size_t i, bool keep) {
            const double level = lag.process(swell[i]);
            if (keep) {
                layer[i] = rumble[i] * (0.3 * surf.sea + level);
            }
        });
        layers::normalise(layer);
        layers::addScaled(out, layer, surf.rumble);
    }
    return out;
}

}  // namespace

Signal makeLightWaves(const Loop& loop, Random& rng) {
    return makeSurf(loop, rng,
                    Surf{.minGap = 6.0,
                         .maxGap = 10.0,
                         .minRise = 1.5,
                         .maxRise = 3.0,
                         .minWash = 1.5,
                         .maxWash = 2.5,
                         .jitterDb = 2.5,
                         .calmCutoff = 250.0,
                         .breakCutoff = 1500.0,
                         .sea = 0.12,
                         .foam = 0.3,
                         .foamBubbles = 600.0,
                         .rumble = 0.0});
}

Signal makeHeavyWaves(const Loop& loop, Random& rng) {
    return makeSurf(loop, rng,
                    Surf{.minGap = 9.0,
                         .maxGap = 14.0,
                         .minRise = 2.0,
                         .maxRise = 3.0,
                         .minWash = 2.0,
                         .maxWash = 3.0,
                         .jitterDb = 3.0,
                         .calmCutoff = 300.0,
                         .breakCutoff = 3500.0,
                         .sea = 0.15,
                         .foam = 0.45,
                         .foamBubbles = 1500.0,
                         .rumble = 0.7});
}

}  // namespace lullabrook
