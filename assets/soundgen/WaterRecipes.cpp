#include "Bubble.h"
#include "Layers.h"
#include "Recipes.h"
#include "Shapes.h"
#include "Svf.h"

#include <cmath>

namespace lullabrook {

namespace {

// Radii from smallest to largest, most of them small: a power of a uniform
// draw spread over the logarithm of the range.
double skewedRadius(Random& rng, double smallest, double largest, double skew) {
    return smallest * std::pow(largest / smallest, std::pow(rng.uniform(), skew));
}

// A bubble's pitch rise: most bubbles ring deep in the water and hardly
// rise; some burst out near the surface with a clear upward glide.
double bubbleRise(Random& rng, double surfaceShare) {
    return rng.chance(surfaceShare) ? rng.uniform(0.2, 0.8) : rng.uniform(0.0, 0.1);
}

// Narrow-band noise whose centre wobbles around centreHz (by up to
// octaves either way) and whose level comes and goes: the babble of water
// running over stones.
Signal babble(const Loop& loop, Random& rng, double centreHz, double octaves, double q) {
    const std::size_t n = loop.frames();
    const Signal noise = loop.whiteNoise(rng);
    const Signal wobble = loop.modulator(rng, 0.5, 6.0);
    const Signal level = loop.modulator(rng, 1.0, 8.0);
    Signal out(n);
    Svf filter;
    loop.run(1.0, [&](std::size_t i, bool keep) {
        if (i % 16 == 0) {
            filter.setFrequency(centreHz * std::exp2(octaves * std::tanh(wobble[i])), q);
        }
        const double band = filter.process(noise[i]).band;
        if (keep) {
            out[i] = band * layers::toUnit(1.5 * level[i]);
        }
    });
    layers::normalise(out);
    return out;
}

}  // namespace

Signal makeStream(const Loop& loop, Random& rng) {
    const std::size_t n = loop.frames();
    Random bubbles = rng.split();
    Random water = rng.split();

    // Some 350 bubbles a second, bunched in bursts as the current carries
    // them, radii 0.4 to 4 mm (750 Hz to 7.5 kHz), most of them small.
    const Signal bursts = loop.modulator(bubbles, 0.3, 3.0);
    Signal ring(n, 0.0);
    const auto share = [&](std::size_t i) { return layers::toUnit(1.2 * bursts[i]); };
    for (const std::size_t frame : loop.poissonEvents(bubbles, 700.0, share)) {
        const double radius = skewedRadius(bubbles, 0.0004, 0.004, 3.0);
        const double depth = bubbles.uniform(0.2, 1.0);
        Bubble::ofRadius(radius, bubbleRise(bubbles, 0.3), depth * depth).addTo(ring, frame);
    }
    layers::normalise(ring);

    Signal out = ring;
    layers::addScaled(out, babble(loop, water, 500.0, 0.6, 5.0), 0.55);
    layers::addScaled(out, babble(loop, water, 1000.0, 0.5, 7.0), 0.4);
    const Signal rush = loop.shapedNoise(water, [](double f) {
        return shapes::highPass(f, 120.0) * shapes::lowPass(f, 7000.0) / std::sqrt(f);
    });
    layers::addScaled(out, rush, 0.35);

    // Sparkle: the splashing of small wavelets, 1.5 to 6 kHz, flickering.
    Signal sparkle = loop.shapedNoise(
        water, [](double f) { return shapes::highPass(f, 1500.0) * shapes::lowPass(f, 6000.0); });
    const Signal flicker = loop.modulator(water, 3.0, 25.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double level = layers::toUnit(1.5 * flicker[i]);
        sparkle[i] *= level * level;
    }
    layers::normalise(sparkle);
    layers::addScaled(out, sparkle, 0.2);
    return out;
}

Signal makeWaterfall(const Loop& loop, Random& rng) {
    const std::size_t n = loop.frames();
    Random bubbles = rng.split();
    Random water = rng.split();

    // The body of falling water: pink to brown noise below 3 kHz with a
    // strong 60 to 400 Hz body, its level wandering slowly by a decibel or
    // two and no more: a waterfall is steady.
    Signal body = loop.shapedNoise(water, [](double f) {
        const double lowBody = shapes::highPass(f, 60.0) * shapes::lowPass(f, 400.0);
        return shapes::highPass(f, 35.0) * shapes::lowPass(f, 3000.0) * std::pow(f, -0.55) *
               (1.0 + 1.5 * lowBody);
    });
    const Signal wander = loop.modulator(water, 0.02, 0.15);
    for (std::size_t i = 0; i < n; ++i) {
        body[i] *= std::exp(std::log(10.0) * 1.5 / 20.0 * std::tanh(wander[i]));  // within 1.5 dB
    }

    // Turbulence: the splashing middle of the sound, 400 Hz to 2.5 kHz,
    // fluttering quickly but shallowly.
    Signal splash = loop.shapedNoise(
        water, [](double f) { return shapes::highPass(f, 400.0) * shapes::lowPass(f, 2500.0); });
    const Signal flutter = loop.modulator(water, 4.0, 20.0);
    for (std::size_t i = 0; i < n; ++i) {
        splash[i] *= 1.0 + 0.25 * flutter[i];
    }

    // Thousands of bubbles a second, 0.5 to 8 mm.
    Signal ring(n, 0.0);
    for (const std::size_t frame : loop.poissonEvents(bubbles, 2500.0)) {
        const double radius = skewedRadius(bubbles, 0.0005, 0.008, 2.0);
        Bubble::ofRadius(radius, bubbleRise(bubbles, 0.2), bubbles.uniform(0.1, 1.0)).addTo(ring, frame);
    }
    layers::normalise(ring);

    Signal out = body;
    layers::addScaled(out, splash, 0.35);
    layers::addScaled(out, ring, 0.3);
    return out;
}

}  // namespace lullabrook
