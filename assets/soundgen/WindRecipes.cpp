#include "Layers.h"
#include "Recipes.h"
#include "Shapes.h"
#include "Svf.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lullabrook {

namespace {

// A whistle: wind over an edge or through a gap, a narrow resonance whose
// pitch rises with the wind speed and which sounds only in the stronger
// gusts.
struct Whistle {
    double calmHz;  // pitch at wind speed 0
    double fullHz;  // pitch at wind speed 1
    double q;
    double weight;
};

// What sets a blizzard apart from a hurricane.
struct Storm {
    double meanSpeed;  // the wind speed, 0 to about 1.2, around which it wanders
    double lullSpeed;  // the speed never falls below this: the storm never stops
    double wander;     // RMS of the slow wandering
    double minGust;    // seconds between gusts
    double maxGust;
    double gustRise;    // how much a gust adds to the speed
    double roarCalmHz;  // centre of the broad roar at speed 0 ...
    double roarFullHz;  // ... and at speed 1
    double roarQ;
    Whistle whistles[2];
    double snow;    // weight of the fine hiss of snow above 4 kHz
    double rumble;  // weight of the 60 to 200 Hz rumble
    double drive;   // saturation of the whole: a hurricane roars harshly
};

Signal makeStorm(const Loop& loop, Random& rng, const Storm& storm) {
    const std::size_t n = loop.frames();
    Random air = rng.split();
    Random noise = rng.split();

    // Wind speed: a slow wandering between 0.02 and 0.5 Hz plus gusts, each
    // a swell of 1.5 to 4 s, placed round the loop.
    Signal speed = loop.modulator(air, 0.02, 0.5);
    for (double& v : speed) {
        v = storm.meanSpeed + storm.wander * v;
    }
    for (const double at : loop.jitteredEvents(air, storm.minGust, storm.maxGust)) {
        const double length = air.uniform(1.5, 4.0);
        const double height = storm.gustRise * air.uniform(0.5, 1.0);
        const auto frames = static_cast<std::size_t>(length * kSampleRate);
        const auto start = static_cast<std::size_t>(at * kSampleRate);
        for (std::size_t k = 0; k < frames; ++k) {
            const double u = static_cast<double>(k) / static_cast<double>(frames);
            // A quick rise and a slower fall.
            const double shape = std::pow(std::sin(std::numbers::pi * std::pow(u, 0.6)), 2.0);
            speed[(start + k) % n] += height * shape;
        }
    }
    for (double& v : speed) {
        // A soft floor at the lull speed (a smooth maximum, so that the
        // speed eases onto it rather than hitting it), and a hard cap.
        const double above = v - storm.lullSpeed;
        v = std::min(1.3, storm.lullSpeed + 0.5 * (above + std::sqrt(above * above + 0.01)));
    }

    const Signal white = loop.whiteNoise(noise);
    const Signal wobble = loop.modulator(noise, 0.5, 3.0);

    // The broad roar, and the whistles, their centres moving with the wind.
    Signal roar(n);
    Signal whistles[2] = {Signal(n), Signal(n)};
    Svf roarFilter;
    Svf whistleFilters[2];
    loop.run(1.0, [&](std::size_t i, bool keep) {
        const double w = speed[i];
        if (i % 16 == 0) {
            roarFilter.setFrequency(storm.roarCalmHz + (storm.roarFullHz - storm.roarCalmHz) * w,
                                    storm.roarQ);
            for (int j = 0; j < 2; ++j) {
                const Whistle& whistle = storm.whistles[j];
                const double pitch = whistle.calmHz + (whistle.fullHz - whistle.calmHz) * w;
                whistleFilters[j].setFrequency(pitch * (1.0 + 0.015 * wobble[i] * (j == 0 ? 1.0 : -1.0)),
                                               whistle.q);
            }
        }
        const double r = roarFilter.process(white[i]).band;
        const double s0 = whistleFilters[0].process(white[i]).band;
        const double s1 = whistleFilters[1].process(white[i]).band;
        if (keep) {
            roar[i] = r * w * std::sqrt(w);
            const double sounding = layers::smoothStep(0.35, 0.9, w);
            whistles[0][i] = s0 * sounding * w;
            whistles[1][i] = s1 * sounding * w;
        }
    });
    layers::normalise(roar);

    // The body under the roar: pink noise below 600 Hz, with the wind.
    Signal body = loop.shapedNoise(
        noise, [](double f) { return shapes::highPass(f, 50.0) * shapes::lowPass(f, 600.0) / std::sqrt(f); });
    for (std::size_t i = 0; i < n; ++i) {
        body[i] *= speed[i] * std::sqrt(speed[i]);
    }
    layers::normalise(body);

    Signal out = roar;
    layers::addScaled(out, body, 0.6);
    for (int j = 0; j < 2; ++j) {
        layers::normalise(whistles[j]);
        layers::addScaled(out, whistles[j], storm.whistles[j].weight);
    }
    if (storm.snow > 0.0) {
        // Snow: a fine, grainy hiss of flakes and crystals driven against
        // everything, stronger with the wind.
        Signal snow = loop.shapedNoise(
            noise, [](double f) { return shapes::highPass(f, 4000.0, 3) * shapes::lowPass(f, 10000.0); });
        const Signal grain = loop.modulator(noise, 15.0, 60.0);
        for (std::size_t i = 0; i < n; ++i) {
            snow[i] *= (0.3 + 0.7 * speed[i]) * std::max(0.0, 1.0 + 0.5 * grain[i]);
        }
        layers::normalise(snow);
        layers::addScaled(out, snow, storm.snow);
    }
    if (storm.rumble > 0.0) {
        Signal rumble = loop.shapedNoise(
            noise, [](double f) { return shapes::highPass(f, 60.0, 3) * shapes::lowPass(f, 200.0, 3); });
        for (std::size_t i = 0; i < n; ++i) {
            rumble[i] *= speed[i] * speed[i];
        }
        layers::normalise(rumble);
        layers::addScaled(out, rumble, storm.rumble);
    }
    if (storm.drive > 0.0) {
        const double level = layers::rms(out);
        for (double& v : out) {
            v = std::tanh(storm.drive * v / level);
        }
    }
    return out;
}

}  // namespace

Signal makeBlizzard(const Loop& loop, Random& rng) {
    return makeStorm(loop, rng,
                     Storm{.meanSpeed = 0.5,
                           .lullSpeed = 0.2,
                           .wander = 0.18,
                           .minGust = 5.0,
                           .maxGust = 9.0,
                           .gustRise = 0.35,
                           .roarCalmHz = 400.0,
                           .roarFullHz = 1200.0,
                           .roarQ = 2.5,
                           .whistles = {{700.0, 1400.0, 35.0, 0.35}, {1500.0, 2600.0, 45.0, 0.25}},
                           .snow = 0.4,
                           .rumble = 0.15,
                           .drive = 0.0});
}

Signal makeHurricane(const Loop& loop, Random& rng) {
    return makeStorm(loop, rng,
                     Storm{.meanSpeed = 0.55,
                           .lullSpeed = 0.35,
                           .wander = 0.15,
                           .minGust = 3.0,
                           .maxGust = 6.0,
                           .gustRise = 0.5,
                           .roarCalmHz = 150.0,
                           .roarFullHz = 600.0,
                           .roarQ = 1.8,
                           .whistles = {{350.0, 800.0, 20.0, 0.3}, {800.0, 1400.0, 30.0, 0.2}},
                           .snow = 0.0,
                           .rumble = 0.8,
                           .drive = 0.6});
}

}  // namespace lullabrook
