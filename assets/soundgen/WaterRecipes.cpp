#include "assets/soundgen/Bubble.h"
#include "assets/soundgen/Layers.h"
#include "assets/soundgen/OnePole.h"
#include "assets/soundgen/Recipes.h"
#include "assets/soundgen/Shapes.h"
#include "assets/soundgen/Svf.h"

#include <algorithm>
#include <cmath>

namespace lullabrook {

namespace {

// Radii from smallest to largest, most of them small: a power of a uniform
// draw spread over the logarithm of the range.
double skewedRadius(Random& rng, double smallest, double largest, double skew) {
    return smallest * std::pow(largest / smallest, std::pow(rng.uniform(), skew));
}

// Radii of bubbles that falling and tumbling water draws under: their
// numbers fall as r^-3/2 below the size at which turbulence breaks bubbles
// up (the Hinze scale, about 1 mm in a stream) and as r^-10/3 above it, as
// measured under breaking water (Deane and Stokes, 2002). Drawn by
// inverting the distribution, piece by piece.
double entrainedRadius(Random& rng, double smallest, double hinze, double largest) {
    // Integrals of r^-a from the lower to the upper end of each piece, the
    // second scaled to meet the first at the Hinze scale.
    const auto integral = [](double a, double from, double to) {
        return (std::pow(from, 1.0 - a) - std::pow(to, 1.0 - a)) / (a - 1.0);
    };
    const double smallA = 1.5;
    const double largeA = 10.0 / 3.0;
    const double join = std::pow(hinze, largeA - smallA);
    const double small = integral(smallA, smallest, hinze);
    const double large = join * integral(largeA, hinze, largest);
    const double u = rng.uniform() * (small + large);
    if (u < small) {
        const double top = std::pow(smallest, 1.0 - smallA) - u * (smallA - 1.0);
        return std::pow(top, 1.0 / (1.0 - smallA));
    }
    const double top = std::pow(hinze, 1.0 - largeA) - (u - small) / join * (largeA - 1.0);
    return std::pow(top, 1.0 / (1.0 - largeA));
}

// A bubble's pitch rise: most bubbles ring deep in the water and hardly
// rise; some burst out near the surface with a clear upward glide.
double bubbleRise(Random& rng, double surfaceShare) {
    return rng.chance(surfaceShare) ? rng.uniform(0.2, 0.8) : rng.uniform(0.0, 0.1);
}

// Narrow-band noise whose centre wobbles around centreHz (by up to
// octaves either way, 1 to 10 times a second) and whose level sways by a
// couple of decibels: the babble of water running over stones. The real
// streams' envelopes hold only 8 to 9 % of their variance at 1.4 to 5.7 Hz
// (-10.4 to -11.1 dB), so the babble does not pulse.
Signal babble(const Loop& loop, Random& rng, double centreHz, double octaves, double q) {
    const std::size_t n = loop.frames();
    const Signal noise = loop.whiteNoise(rng);
    const Signal wobble = loop.modulator(rng, 1.0, 10.0);
    const Signal level = loop.modulator(rng, 1.0, 8.0);
    Signal out(n);
    Svf filter;
    loop.run(1.0, [&](std::size_t i, bool keep) {
        if (i % 16 == 0) {
            filter.setFrequency(centreHz * std::exp2(octaves * std::tanh(wobble[i])), q);
        }
        const double band = filter.process(noise[i]).band;
        if (keep) {
            out[i] = band * std::exp(0.25 * level[i]);
        }
    });
    layers::normalise(out);
    return out;
}

// A drop falling back onto the water: the impact is a tick of a
// millisecond or two, broadband from a corner at 1 to 2.5 kHz up to a
// gentle roll-off at 3 to 8 kHz, and scaled so that its peak is level.
void addSplash(Signal& out, std::size_t start, double level, Random& rng) {
    const std::size_t n = out.size();
    const double decay = rng.uniform(0.0003, 0.0012);
    Svf tone;
    tone.setFrequency(rng.logUniform(1000.0, 2500.0), 0.7071);
    OnePole top(rng.logUniform(3000.0, 8000.0));
    const auto frames = static_cast<std::size_t>(6.0 * decay * kSampleRate) + 2;
    Signal tick(frames);
    double peak = 1e-12;
    for (std::size_t k = 0; k < frames; ++k) {
        const double t = static_cast<double>(k) / kSampleRate;
        tick[k] = top.process(tone.process(rng.gaussian() * std::exp(-t / decay)).high);
        peak = std::max(peak, std::fabs(tick[k]));
    }
    for (std::size_t k = 0; k < frames; ++k) {
        out[(start + k) % n] += level * tick[k] / peak;
    }
}

}  // namespace

Signal makeStream(const Loop& loop, Random& rng) {
    const std::size_t n = loop.frames();
    Random bubbles = rng.split();
    Random water = rng.split();
    Random drops = rng.split();

    // The bubbles the current draws under at every fall over a stone: some
    // 1,400 a second, their numbers drifting by a fifth either way as the
    // flow does, radii 0.3 to 2 mm (10 kHz down to 1.5 kHz) in the sizes
    // breaking water entrains. Larger bubbles, ringing at 0.75 to 1.5 kHz,
    // are heard one by one as close-up gurgles, each its own: a dozen of
    // them a minute would come back every time round the loop, and real
    // river beds have none. One in ten bursts at the surface with an
    // upward glide: the real streams show short blips far more than swoops.
    const Signal bursts = loop.modulator(bubbles, 0.3, 3.0);
    Signal ring(n, 0.0);
    const auto share = [&](std::size_t i) { return 0.7 + 0.2 * std::tanh(bursts[i]); };
    for (const std::size_t frame : loop.poissonEvents(bubbles, 2000.0, share)) {
        const double radius = entrainedRadius(bubbles, 0.0003, 0.001, 0.002);
        const double depth = bubbles.uniform(0.2, 1.0);
        Bubble::ofRadius(radius, bubbleRise(bubbles, 0.1), depth * depth).addTo(ring, frame);
    }
    layers::normalise(ring);

    // The babble and the rush of the flow: a steady body from 200 Hz to
    // 1 kHz that varies by under a decibel from second to second, as real
    // streams' does.
    Signal out = ring;
    layers::addScaled(out, babble(loop, water, 500.0, 0.6, 5.0), 0.45);
    layers::addScaled(out, babble(loop, water, 1000.0, 0.5, 7.0), 0.15);
    const Signal rush = loop.shapedNoise(water, [](double f) {
        return shapes::highPass(f, 120.0) * shapes::lowPass(f, 7000.0) / std::sqrt(f);
    });
    layers::addScaled(out, rush, 0.6);

    // Sparkle: the fizz of the smallest bubbles bursting at the surface and
    // of fine spray, 2 to 9 kHz, so many at once that it is nearly steady
    // (a drift of about a decibel, slower than 0.5 Hz). Its weight brings
    // the third octaves from 2 to 8 kHz to -13 dB, among the real streams'
    // -7 to -14 dB (up to 5 kHz; they part above).
    Signal sparkle = loop.shapedNoise(
        water, [](double f) { return shapes::highPass(f, 2000.0) * shapes::lowPass(f, 9000.0); });
    const Signal drift = loop.modulator(water, 0.05, 0.5);
    for (std::size_t i = 0; i < n; ++i) {
        sparkle[i] *= std::exp(0.15 * drift[i]);
    }
    layers::normalise(sparkle);
    layers::addScaled(out, sparkle, 0.55);

    // Splashes: drops thrown up by the ripples falling back, 25 a second
    // over 15 dB of sizes, of which the larger stand out of the sparkle: the
    // real streams show 7 to 9 such onsets a second in their high band,
    // centred at 2.6 to 4.6 kHz.
    Signal splashes(n, 0.0);
    for (const std::size_t frame : loop.poissonEvents(drops, 25.0)) {
        const double level = std::pow(10.0, -drops.uniform(0.0, 15.0) / 20.0);
        addSplash(splashes, frame, level, drops);
    }
    layers::normalise(splashes);
    layers::addScaled(out, splashes, 0.4);
    return out;
}

Signal makeWaterfall(const Loop& loop, Random& rng) {
    const std::size_t n = loop.frames();
    Random bubbles = rng.split();
    Random water = rng.split();
    Random flow = rng.split();
    Random drops = rng.split();

    // How much water comes over, in dB: it wanders slowly by a decibel or
    // two, and the falling sheet sways a little faster (0.3 to 1.5 Hz, by
    // about half a decibel: the deep reference fall holds 1.9 % of its
    // envelope variance at 0.35 to 1.4 Hz). The pool below roars on with a
    // wandering of its own: in a real fall the level below 200 Hz and the
    // level above 4 kHz hardly go together (their 1 s levels correlate
    // under 0.1), so nothing swells across every band at once.
    const Signal wander = loop.modulator(flow, 0.02, 0.15);
    const Signal sway = loop.modulator(flow, 0.3, 1.5);
    Signal amount(n);
    for (std::size_t i = 0; i < n; ++i) {
        amount[i] = 1.5 * std::tanh(wander[i]) + 0.6 * sway[i];
    }
    const Signal poolWander = loop.modulator(flow, 0.02, 0.15);
    const Signal poolSway = loop.modulator(flow, 0.3, 1.5);
    const auto gain = [](double db) { return std::pow(10.0, db / 20.0); };

    // The body of falling water: pink to brown noise below 3 kHz with a
    // strong 60 to 400 Hz body and the thunder of the plunge near 100 Hz
    // (the deep reference fall's third octaves peak at 80 to 125 Hz, 4 dB
    // above their neighbours). It follows the amount of water by less than
    // half, and with its own wandering: the pool roars on whatever the sheet
    // above it does, and the real falls' levels over 1 s spread by only 0.4
    // to 0.6 dB.
    Signal body = loop.shapedNoise(water, [](double f) {
        const double lowBody = shapes::highPass(f, 60.0) * shapes::lowPass(f, 400.0);
        return shapes::highPass(f, 35.0) * shapes::lowPass(f, 3000.0) * std::pow(f, -0.55) *
               (1.0 + 1.5 * lowBody + 2.0 * shapes::bandPass(f, 100.0, 1.5));
    });
    for (std::size_t i = 0; i < n; ++i) {
        body[i] *= gain(0.4 * (1.5 * std::tanh(poolWander[i]) + 0.6 * poolSway[i]));
    }

    // Turbulence: the splashing middle of the sound, 400 Hz to 2.5 kHz,
    // fluttering quickly but shallowly, and following the amount of water.
    Signal splash = loop.shapedNoise(
        water, [](double f) { return shapes::highPass(f, 400.0) * shapes::lowPass(f, 2500.0); });
    const Signal flutter = loop.modulator(water, 4.0, 20.0);
    for (std::size_t i = 0; i < n; ++i) {
        splash[i] *= (1.0 + 0.2 * flutter[i]) * gain(amount[i]);
    }

    // Thousands of bubbles a second, 0.5 to 8 mm, their number (and so
    // their power) following the amount of water: about 2,500 a second on
    // average, up to 5,000 when the most water comes over.
    Signal ring(n, 0.0);
    const auto more = [&](std::size_t i) { return std::min(1.0, gain(2.0 * (amount[i] - 3.0))); };
    for (const std::size_t frame : loop.poissonEvents(bubbles, 5000.0, more)) {
        const double radius = skewedRadius(bubbles, 0.0005, 0.008, 2.0);
        Bubble::ofRadius(radius, bubbleRise(bubbles, 0.2), bubbles.uniform(0.1, 1.0)).addTo(ring, frame);
    }
    layers::normalise(ring);

    // Drops flung out of the fall striking the stones nearby: a sharp tick
    // now and then that stands out of the roar (the real falls show 0.5 to
    // 0.7 such onsets a second in their high band).
    Signal ticks(n, 0.0);
    for (const std::size_t frame : loop.poissonEvents(drops, 1.0)) {
        addSplash(ticks, frame, std::pow(10.0, -drops.uniform(0.0, 12.0) / 20.0), drops);
    }

    Signal out = body;
    layers::addScaled(out, splash, 0.25);
    layers::addScaled(out, ring, 0.3);
    layers::addScaled(out, ticks, 1.5);
    return out;
}

}  // namespace lullabrook
