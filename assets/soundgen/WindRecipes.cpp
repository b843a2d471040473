#include "assets/soundgen/Layers.h"
#include "assets/soundgen/OnePole.h"
#include "assets/soundgen/Recipes.h"
#include "assets/soundgen/Shapes.h"
#include "assets/soundgen/Svf.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Wind: air streaming over the ground and round trees, rocks, buildings and
// edges. Every obstacle sheds vortices at its Strouhal frequency,
// f = 0.2 U / d for wind speed U and obstacle size d, and radiates as a
// dipole whose power rises as U^6. Obstacles of every size together make a
// broad roar; a single wire, gap or edge that sheds steadily in a strong
// gust sings alone, as a whistle. So one signal, the wind speed, sets the
// level (amplitude as U^3) and, through the Strouhal law, every frequency
// of the sound: a gust is louder and brighter at once, its upper edge
// rising and falling with it, as in the real recordings.
//
// Speeds are in units of a strong gust, 1. The measured figures quoted
// below are those of the real recordings each storm is compared with
// (assets/realism/references.md): for the blizzard a snowstorm and two
// winds, for the hurricane a windstorm.

namespace lullabrook {

namespace {

// A family of gusts: each rises and then dies away more slowly, as the
// snowstorm's and the wind's gusts do (level rise 0.7 and 1.1 s, fall 6.3
// and 4.0 s, 10 to 90 % in dB). Their onsets are spread round the loop with
// gaps drawn evenly between the two bounds; height, rise and fall are drawn
// anew for each, so that no two gusts are alike.
struct Gusts {
    double minGap;  // seconds between onsets
    double maxGap;
    double height;   // speed added at a typical gust's peak; each draws 0.4 to 1.3 times it
    double minRise;  // seconds from onset to peak
    double maxRise;
    double minFall;  // seconds from the peak down to a tenth of it
    double maxFall;
    double burst = 0.0;  // share of the peak that dies within a quarter of a second: a squall's first blow
    // How far each gust's sound is shifted in pitch from the wind's own,
    // either way, as a factor's natural logarithm: each gust comes from its
    // own side and strikes its own obstacles, some darker, some brighter.
    double tilt = 0.0;
};

// An obstacle that sings: a wire, a gap or an edge shedding vortices at one
// frequency. It sings only while the wind both blows hard enough (above
// `onset`, which only the stronger gusts reach) and falls on it from the
// right side (within about a radian of `facing`), so that of the gusts only
// some make it sound, each with the pitch contour of its own speed.
struct Whistle {
    double fullHz;         // pitch at speed 1; proportional to the speed
    double q;              // of the line: vortex shedding wanders in pitch by some per cent
    double onset;          // speed from which it starts to sing; fully from onset + 0.15
    double facing;         // direction of the wind, radians, in which it sings best
    double weight;         // its RMS over the loop relative to the roar's
    double wobble = 0.01;  // relative RMS of its pitch's wandering at 0.5 to 4 Hz
    double drift = 0.0;    // relative RMS of its pitch's slow wandering, 0.03 to 0.3 Hz
};

// What sets a blizzard apart from a hurricane.
struct Storm {
    double sustained;   // the mean speed of the wind between gusts
    double wander;      // relative RMS of its slow wandering over tens of seconds
    double banding;     // 0 to 2: how far the wandering holds on plateaus rather than drifting
    double floor;       // the speed never falls below this: the storm never stops
    double ceiling;     // nor rises above this: the speed of the air aloft, which gusts bring down
    double turbulence;  // relative RMS of the flutter of the flow, 0.5 to 8 Hz
    Gusts gusts;
    Gusts fronts;   // squalls that arrive as a blow; none where height is 0
    double roarHz;  // centre of the roar's resonance at speed 1
    double roarQ;
    double edgeHz;  // corner of the low-pass over the roar at speed 1
    int edgeOrder;  // its order, 2 or 3: 12 or 18 dB per octave
    double skirt;   // weight of the roar's skirt above 4 kHz (see below)
    double body;    // weight of the low, flat body of buffeting under the roar
    double bodyHz;  // its upper corner
    // Shares of the body's and of the skirt's speed that are gusts of
    // their own, 0 to 1: the buffeting low down and the hiss up high gust
    // with the roar only in part, as real wind does (the 1 s levels below
    // 200 Hz and above 4 kHz of real wind correlate at 0.57 to 0.89).
    double bodyOwn = 0.0;
    double skirtOwn = 0.0;
    // Weight of the storm's top: the hiss of spray, sand and leaves driven
    // by the wind, 1.5 to 8 kHz, on the skirt's speed.
    double top = 0.0;
    Whistle whistles[3];
};

// Adds a family of gusts to the speed, round the loop.
void addGusts(const Loop& loop, Random& rng, const Gusts& gusts, Signal& speed, Signal& tone) {
    if (gusts.height <= 0.0) {
        return;
    }
    const std::size_t n = speed.size();
    for (const double at : loop.jitteredEvents(rng, gusts.minGap, gusts.maxGap)) {
        const double rise = rng.uniform(gusts.minRise, gusts.maxRise);
        const double fall = rng.uniform(gusts.minFall, gusts.maxFall);
        const double height = gusts.height * rng.uniform(0.4, 1.3);
        const double tilt = gusts.tilt > 0.0 ? rng.uniform(-gusts.tilt, gusts.tilt) : 0.0;
        // A half-cosine rise; after the peak an exponential decay, to a
        // tenth over `fall`, tapered to nothing over a second fall.
        const double tau = fall / std::log(10.0);
        const auto start = static_cast<std::size_t>(at * kSampleRate);
        const auto frames = static_cast<std::size_t>((rise + 2.0 * fall) * kSampleRate);
        for (std::size_t k = 0; k < frames; ++k) {
            const double t = static_cast<double>(k) / kSampleRate;
            double shape = 0.0;
            if (t < rise) {
                shape = 0.5 - 0.5 * std::cos(std::numbers::pi * t / rise);
            } else {
                const double after = t - rise;
                shape =
                    ((1.0 - gusts.burst) * std::exp(-after / tau) + gusts.burst * std::exp(-after / 0.25)) *
                    (1.0 - layers::smoothStep(fall, 2.0 * fall, after));
            }
            speed[(start + k) % n] += height * shape;
            tone[(start + k) % n] += tilt * shape;
        }
    }
}

// The wind's speed; tone receives the gusts' shifts of pitch.
Signal windSpeed(const Loop& loop, Random& air, const Storm& storm, Signal& tone) {
    // The sustained wind wanders over tens of seconds (0.005 to 0.05 Hz);
    // banded, it holds on plateaus and moves between them (a tanh of the
    // wandering, scaled back to its RMS).
    Signal speed = loop.modulator(air, 0.005, 0.05);
    if (storm.banding > 0.0) {
        for (double& v : speed) {
            v = std::tanh(storm.banding * v);
        }
        layers::normalise(speed);
    }
    for (double& v : speed) {
        v = storm.sustained * (1.0 + storm.wander * v);
    }
    tone.assign(speed.size(), 0.0);
    addGusts(loop, air, storm.gusts, speed, tone);
    addGusts(loop, air, storm.fronts, speed, tone);
    // Turbulence: the flow flutters by some per cent at 0.5 to 8 Hz, in
    // proportion to its speed.
    const Signal flutter = loop.modulator(air, 0.5, 8.0);
    for (std::size_t i = 0; i < speed.size(); ++i) {
        // A soft floor and a soft ceiling (a smooth maximum and minimum,
        // so that the speed eases onto them).
        const double above = speed[i] - storm.floor;
        const double floored = storm.floor + 0.5 * (above + std::sqrt(above * above + 0.0025));
        const double below = storm.ceiling - floored;
        const double v = storm.ceiling - 0.5 * (below + std::sqrt(below * below + 0.0025));
        speed[i] = v * std::max(0.0, 1.0 + storm.turbulence * flutter[i]);
    }
    return speed;
}

// The speed a layer follows: a share `share` of its own gusts, the rest the
// wind's shared speed.
double mixedSpeed(double own, double shared, double share) {
    return (1.0 - share) * shared + share * own;
}

// The roar: a broad resonance at the obstacles' Strouhal frequency and a
// low-pass over it, both moving with the speed, at the dipole's level.
// Real wind falls by 15 to 21 dB per octave above its peak (the
// third-octave levels of all four references, 1.25 to 8 kHz). The filters
// follow the speed every 16 frames. It comes out at an RMS of 1.
Signal makeRoar(const Loop& loop, Random& noise, const Storm& storm, const Signal& speed,
                const Signal& tone) {
    const Signal white = loop.whiteNoise(noise);
    Signal roar(loop.frames());
    Svf resonance;
    Svf edge;
    OnePole steeper(storm.edgeHz);
    loop.run(1.0, [&](std::size_t i, bool keep) {
        const double u = speed[i];
        if (i % 16 == 0) {
            const double pitch = u * std::exp(tone[i]);
            resonance.setFrequency(storm.roarHz * pitch, storm.roarQ);
            edge.setFrequency(storm.edgeHz * pitch, 0.7071);
            steeper.setCorner(storm.edgeHz * pitch);
        }
        double r = edge.process(resonance.process(white[i]).band).low;
        if (storm.edgeOrder > 2) {
            r = steeper.process(r);
        }
        if (keep) {
            roar[i] = r * u * u * u;
        }
    });
    layers::normalise(roar);
    return roar;
}

// The roar's far skirt. The filters of the roar are digital, and their
// responses fall to nothing at 11 kHz, much faster than the real roar's
// skirt, which keeps its slope up to 8 kHz. Above 4 kHz the skirt is
// continued by noise of the filters' analogue shape, at the level the
// skirt has at each speed: U^3 for the dipole, and a further U for the
// resonance and for each order of the low-pass above their speed-scaled
// corners. Its weight joins it to the roar's third-octave levels at 4 to
// 5 kHz. The storm's top, if it has one, follows the same speed.
void addSkirtAndTop(Signal& out, const Loop& loop, Random& noise, const Storm& storm, const Signal& speed,
                    const Signal& highSpeed) {
    const std::size_t n = loop.frames();
    Signal skirt = loop.shapedNoise(noise, [&storm](double f) {
        return shapes::highPass(f, 4000.0, 4) * shapes::bandPass(f, storm.roarHz, storm.roarQ) *
               shapes::lowPass(f, storm.edgeHz, storm.edgeOrder);
    });
    for (std::size_t i = 0; i < n; ++i) {
        const double u = mixedSpeed(highSpeed[i], speed[i], storm.skirtOwn);
        skirt[i] *= u * u * u * shapes::power(u, 1 + storm.edgeOrder);
    }
    layers::normalise(skirt);
    layers::addScaled(out, skirt, storm.skirt);
    if (storm.top <= 0.0) {
        return;
    }
    Signal top = loop.shapedNoise(noise, [](double f) {
        return shapes::highPass(f, 1500.0, 2) * shapes::lowPass(f, 8000.0, 4) * shapes::slope(f, -4.5);
    });
    for (std::size_t i = 0; i < n; ++i) {
        const double u = mixedSpeed(highSpeed[i], speed[i], storm.skirtOwn);
        top[i] *= u * u * u * u;
    }
    layers::normalise(top);
    layers::addScaled(out, top, storm.top);
}

// The body: the buffeting of the largest eddies against the ground and
// everything on it, flat up to its corner as the windstorm's spectrum is
// from 50 to 400 Hz, with the same level law.
void addBody(Signal& out, const Loop& loop, Random& noise, const Storm& storm, const Signal& speed,
             const Signal& lowSpeed) {
    Signal body = loop.shapedNoise(noise, [&storm](double f) {
        return shapes::highPass(f, 40.0) * shapes::lowPass(f, storm.bodyHz, 4);
    });
    for (std::size_t i = 0; i < loop.frames(); ++i) {
        const double u = mixedSpeed(lowSpeed[i], speed[i], storm.bodyOwn);
        body[i] *= u * u * u;
    }
    layers::normalise(body);
    layers::addScaled(out, body, storm.body);
}

// One whistle, from white noise of its own through two equal resonances in
// series, which leave a line of -3 dB width 0.644 f / q with steep skirts
// (a single resonance would spread a hiss far above it). The pitch wanders
// by 1 % as the shedding does. It sings only in winds strong enough and
// from its side, except a howl, which sings in every wind.
void addWhistle(Signal& out, const Loop& loop, Random& noise, const Whistle& whistle, const Signal& speed,
                const Signal& direction) {
    const Signal source = loop.whiteNoise(noise);
    const Signal jitter = loop.modulator(noise, 0.5, 4.0);
    const Signal wander = loop.modulator(noise, 0.03, 0.3);
    Signal song(loop.frames());
    Svf filters[2];
    loop.run(1.0, [&](std::size_t i, bool keep) {
        const double u = speed[i];
        if (i % 16 == 0) {
            for (Svf& filter : filters) {
                const double pitch = std::exp(whistle.drift * wander[i]) * (1.0 + whistle.wobble * jitter[i]);
                filter.setFrequency(whistle.fullHz * u * pitch, 0.644 * whistle.q);
            }
        }
        const double s = filters[1].process(filters[0].process(source[i]).band).band;
        if (keep) {
            const double facing = std::cos(direction[i] - whistle.facing);
            // A howl (onset 0) sings in every wind, from every side.
            const double sings = whistle.onset <= 0.0
                                     ? 1.0
                                     : layers::smoothStep(whistle.onset, whistle.onset + 0.15, u) *
                                           layers::smoothStep(0.3, 0.8, facing);
            song[i] = s * sings * u * u * u;
        }
    });
    layers::normalise(song);
    layers::addScaled(out, song, whistle.weight);
}

// One recording of a storm: the roar, its skirt and top, the body and the
// whistles, all driven by the wind's speed. The body and the skirt follow
// speeds of their own in part, drawn like the wind's own from generators
// of their own; every layer's noise comes from one generator, drawn layer
// after layer in this order.
Signal makeStorm(const Loop& loop, Random& rng, const Storm& storm) {
    Random air = rng.split();
    Random noise = rng.split();
    Random sky = rng.split();

    Signal tone;
    Signal unused;
    const Signal speed = windSpeed(loop, air, storm, tone);
    Random lowAir = rng.split();
    Random highAir = rng.split();
    const Signal lowSpeed = windSpeed(loop, lowAir, storm, unused);
    const Signal highSpeed = windSpeed(loop, highAir, storm, unused);
    // The wind's direction veers slowly, by about a radian, over tens of
    // seconds; it chooses which obstacles sing.
    const Signal direction = loop.modulator(sky, 0.008, 0.04);

    Signal out = makeRoar(loop, noise, storm, speed, tone);
    addSkirtAndTop(out, loop, noise, storm, speed, highSpeed);
    addBody(out, loop, noise, storm, speed, lowSpeed);
    for (const Whistle& whistle : storm.whistles) {
        if (whistle.weight > 0.0) {
            addWhistle(out, loop, noise, whistle, speed, direction);
        }
    }
    return out;
}

}  // namespace

// A blizzard: a moderate wind in distinct gusts over snow. Fine snow itself
// makes hardly a sound (the real snowstorm carries 0.00001 of its power
// above 4 kHz), so the blizzard is its wind alone.
Signal makeBlizzard(const Loop& loop, Random& rng) {
    return makeStorm(
        loop, rng,
        Storm{
            // Half the unit speed, wandering a little; gusts add 0.03 to
            // 0.08, under a ceiling of 0.9. The roar's level goes as the
            // sixth power of the speed above its peak, so small changes of
            // speed are heard: the 1 s levels above 200 Hz spread 5 to
            // 9 dB (real wind 2 to 12 dB).
            .sustained = 0.5,
            .wander = 0.05,
            .banding = 0.0,
            .floor = 0.3,
            .ceiling = 0.9,
            .turbulence = 0.03,
            // Gusts of every shape, overlapping: one every 2 to 9 s,
            // rising in 0.4 to 3 s and falling over 1.5 to 8 s, each a
            // little darker or brighter than the last (a stereotyped
            // gust, the same sawtooth every 10 s, is learnt at once).
            .gusts = {.minGap = 2.0,
                      .maxGap = 9.0,
                      .height = 0.065,
                      .minRise = 0.4,
                      .maxRise = 3.0,
                      .minFall = 1.5,
                      .maxFall = 8.0,
                      .tilt = 0.1},
            .fronts = {},
            // The references peak at 630 and 800 Hz (the openclonk wind
            // broadly from 400 Hz to 1 kHz), a third of an octave wide:
            // the centre sits at 400 Hz in a lull, 700 Hz in a gust. The
            // edge at 1.5 kHz, second order.
            .roarHz = 800.0,
            .roarQ = 3.0,
            .edgeHz = 1500.0,
            .edgeOrder = 2,
            .skirt = 0.003,
            // The snowstorm's low end is thin (0.011 of its power below
            // 200 Hz; this body gives 0.014).
            .body = 0.15,
            .bodyHz = 300.0,
            // The buffeting and the hiss gust largely on their own: the
            // 1 s levels below 200 Hz and above 4 kHz correlate at 0.7.
            .bodyOwn = 0.7,
            .skirtOwn = 0.5,
            // Lines of Q 12 to 18 from 360 to 820 Hz, each singing only
            // in the stronger gusts and from its own side, their pitch
            // wandering by 3 %: in the two-minute loop two stand 6 dB out
            // of the roar for a second or more, unalike (the real
            // snowstorm shows three in 163 s).
            .whistles = {
                {.fullHz = 900.0, .q = 15.0, .onset = 0.55, .facing = 0.0, .weight = 0.2, .wobble = 0.03},
                {.fullHz = 1400.0, .q = 18.0, .onset = 0.57, .facing = 1.3, .weight = 0.2, .wobble = 0.03},
                {.fullHz = 650.0, .q = 12.0, .onset = 0.56, .facing = -1.2, .weight = 0.2, .wobble = 0.03}}});
}

// A hurricane: a fast wind that never lulls, its strength holding on
// plateaus for tens of seconds, squalls arriving as sudden blows, and a howl
// over it all. Faster wind sheds at higher frequencies: its roar peaks
// higher than the blizzard's, over a heavier body.
Signal makeHurricane(const Loop& loop, Random& rng) {
    return makeStorm(loop, rng,
                     Storm{// The windstorm's level holds on plateaus for 15 to 20 s,
                           // softly banded so that the high band does not jump
                           // between them.
                           .sustained = 0.85,
                           .wander = 0.12,
                           .banding = 0.8,
                           .floor = 0.5,
                           .ceiling = 1.3,
                           // The windstorm's envelope modulation at 2 to 4 and 8 to 16 Hz
                           // (-15.5 and -10.7 dB of its variance; with the howl this
                           // gives -13.4 and -8.8 dB).
                           .turbulence = 0.025,
                           .gusts = {.minGap = 4.0,
                                     .maxGap = 10.0,
                                     .height = 0.06,
                                     .minRise = 1.0,
                                     .maxRise = 2.0,
                                     .minFall = 2.0,
                                     .maxFall = 5.0},
                           // A squall every 20 to 40 s, a blow rising in 0.15 to 0.4 s:
                           // the windstorm's sudden onsets come 0.058 times a second
                           // (this gives 0.058).
                           .fronts = {.minGap = 20.0,
                                      .maxGap = 40.0,
                                      .height = 0.2,
                                      .minRise = 0.15,
                                      .maxRise = 0.4,
                                      .minFall = 3.0,
                                      .maxFall = 8.0,
                                      .burst = 0.6},
                           // The windstorm peaks at 800 Hz to 1 kHz and falls 8 dB from
                           // 1 to 1.25 kHz, then 18 to 21 dB per octave to 8 kHz: a
                           // resonance of Q 3.5 and a third-order edge just above it.
                           .roarHz = 920.0,
                           .roarQ = 3.5,
                           .edgeHz = 1200.0,
                           .edgeOrder = 3,
                           .skirt = 0.06,
                           // Its top reaches 5 to 8 kHz (0.3 % of the power above
                           // 4 kHz), on the skirt's own gusts.
                           // 0.041 of the windstorm's power lies below 200 Hz (this body
                           // gives 0.039).
                           .body = 0.35,
                           .bodyHz = 400.0,
                           .bodyOwn = 0.6,
                           .skirtOwn = 0.5,
                           .top = 0.12,
                           // The howl: the whole storm singing round buildings and
                           // trees, a broad tonal band near 1 kHz that wanders in
                           // pitch with the wind and on its own.
                           .whistles = {{.fullHz = 1050.0,
                                         .q = 6.0,
                                         .onset = 0.0,
                                         .facing = 0.0,
                                         .weight = 0.5,
                                         .wobble = 0.06,
                                         .drift = 0.12}}});
}

}  // namespace lullabrook
