#include "assets/soundgen/Bubble.h"
#include "assets/soundgen/Layers.h"
#include "assets/soundgen/Recipes.h"
#include "assets/soundgen/Shapes.h"
#include "assets/soundgen/Svf.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

// Surf, breaker by breaker. Each breaker is a handful of grains of noise laid
// round the loop: the crash of its crest, the thump of a plunging lip, the
// roar of the run-up, the fizz of its foam with the pops of single bubbles,
// and the backwash that drains down the beach until the next one comes. Each
// grain has its own envelope and its own moving low-pass, so that breakers
// that overlap keep their own shapes, and every grain that runs past the end
// of the loop goes on at its start.
//
// The shapes of single breakers come from three real recordings of surf
// (a beach, waves crashing, waves on rocks; see assets/realism), measured
// with scripts/texture_stats.py and octave by octave: a breaker's level
// rises 10-90 % in 0.5 to 1.15 s and falls in 1.75 to 2.6 s; after the peak
// the 63 Hz octave falls 13 to 18 dB/s, 1 kHz 8 to 12 dB/s and 4 to 8 kHz 6
// to 13 dB/s. Those are game loops of one breaker every 6.6 to 7.5 s with
// near silence between: played for an hour they are thunderous surges with
// dead air between them. Real surf on a shore, as relaxation recordings
// hold it, washes in every 2 to 4 s over a steady bed of the breakers
// further along, and never goes dark: its 1 s levels spread 2.5 to 4 dB
// below 200 Hz and 11 to 14 dB above, and its level below 200 Hz goes with
// its level above 4 kHz only in part (correlation 0.56 to 0.62). So the
// breakers here come that often, their crash keeps out of the low end
// (which the distant sea holds steady), and the distant sea is loud enough
// to fill the calm. Heavy surf has bigger breakers with a deeper roar and
// thump and a longer period.
namespace lullabrook {

namespace {

// What sets light surf apart from heavy surf. Levels are gains on the noise
// the crash is made of, relative to the crash of the same breaker at its
// height.
struct Surf {
    double meanGap;       // seconds between breakers, on average
    double gapSpread;     // coefficient of variation of the gaps
    int setsPerLoop;      // groups of bigger waves round the loop
    double setDepthDb;    // how much smaller the waves of a lull are than a set's biggest
    double sizeSpreadDb;  // standard deviation of a breaker's size about its set's, dB
    double minOnset;      // seconds: time constant of the crash's build
    double maxOnset;
    double minCrash;  // seconds: decay time constant of the crash
    double maxCrash;
    double minRunUp;  // seconds from the break until the run-up stalls
    double maxRunUp;
    double minWash;  // seconds: the white water's lifetime; the foam decays at 0.6 times it
    double maxWash;
    double minTop;  // Hz: the crash's low-pass corner at the break
    double maxTop;
    double thump;        // level of a fully plunging breaker's low thump
    double bore;         // level of the run-up's roar
    double foam;         // level of the foam's hiss at its height
    double pops;         // level of the foam's bubble pops
    double backwash;     // level of the backwash
    double surge;        // share of breakers followed by a second surge of foam
    double split;        // share of breakers whose crest breaks in two sections
    double calm;         // level of the distant sea, relative to a set's biggest crash
    double foamBubbles;  // bubble pops per second in the thickest foam
    double crashLowCut;  // Hz: the crash's high-pass; below it the sea's steady bed speaks
    double seaTop;       // Hz: the low-pass corner of the distant sea
    double seaHiss;      // level of the distant foam's steady hiss above 2 kHz, relative to the sea
};

// One breaker, as drawn before any sound is made.
struct Breaker {
    double peak;      // seconds into the loop of the break
    double next;      // seconds to the next break
    double size;      // amplitude, a set's biggest near 1
    double onset;     // seconds
    double crash;     // seconds
    double runUp;     // seconds
    double wash;      // seconds
    double top;       // Hz
    double plunge;    // 0 (spilling) to 1 (plunging): the weight of its thump
    double water;     // how much water runs up the beach, about 1
    double foam;      // how much foam it makes, about 1
    double backwash;  // level of the water it leaves to drain back
    double split;     // seconds after the break of a second section of the crest breaking, or 0
    double splitSize;
    double surge;  // seconds after the break of a second surge of foam, or 0
    double surgeSize;
};

struct GainCorner {
    double gain;
    double corner;  // Hz
};

// Adds a grain of noise into out: frames start to start + length round the
// loop, read from the periodic source from `offset` on (so that grains that
// overlap carry different noise), through `fixed` (a filter with its own
// state, or nothing), then a second-order low-pass, times a gain. shape(t),
// t in seconds from the grain's start, gives the gain and the low-pass
// corner; it is evaluated every 16 frames and the gain interpolated in
// between.
template <typename Shape, typename Fixed>
void addGrain(Signal& out, const Signal& source, std::size_t offset, std::size_t start, std::size_t length,
              Shape&& shape, Fixed&& fixed) {
    constexpr std::size_t kStep = 16;
    const std::size_t n = out.size();
    Svf lowPass;
    GainCorner now = shape(0.0);
    lowPass.setFrequency(now.corner, 0.7071);
    std::size_t read = offset % n;
    std::size_t write = start % n;
    for (std::size_t k = 0; k < length; k += kStep) {
        const GainCorner next = shape(static_cast<double>(k + kStep) / kSampleRate);
        const std::size_t steps = std::min(kStep, length - k);
        const double slope = (next.gain - now.gain) / kStep;
        for (std::size_t j = 0; j < steps; ++j) {
            out[write] +=
                (now.gain + slope * static_cast<double>(j)) * lowPass.process(fixed(source[read])).low;
            read = read + 1 == n ? 0 : read + 1;
            write = write + 1 == n ? 0 : write + 1;
        }
        now = next;
        lowPass.setFrequency(now.corner, 0.7071);
    }
}

// A fixed second-order high-pass, for addGrain.
struct HighPass {
    explicit HighPass(double hz) { filter.setFrequency(hz, 0.7071); }
    double operator()(double x) { return filter.process(x).high; }
    Svf filter;
};

// A fixed band of two second-order high-passes and two second-order
// low-passes (fourth-order edges), for addGrain.
struct Band {
    Band(double lowHz, double highHz) {
        for (Svf* f : {&high1, &high2}) {
            f->setFrequency(lowHz, 0.7071);
        }
        for (Svf* f : {&low1, &low2}) {
            f->setFrequency(highHz, 0.7071);
        }
    }
    double operator()(double x) {
        return low2.process(low1.process(high2.process(high1.process(x).high).high).low).low;
    }
    Svf high1;
    Svf high2;
    Svf low1;
    Svf low2;
};

// The breakers round the loop: gaps drawn about their mean and scaled to
// fill the loop exactly, sizes that rise and fall in sets, and each its own
// shape, drawn from ranges wide enough that no two come out alike (the
// references' breakers differ from each other by 2.7 dB and more, each
// band's level after the break against the other's).
std::vector<Breaker> drawBreakers(const Loop& loop, Random& rng, const Surf& surf) {
    const double total = loop.seconds();
    const auto count = std::max<std::size_t>(3, static_cast<std::size_t>(std::lround(total / surf.meanGap)));
    std::vector<double> gaps(count);
    for (int attempt = 0;; ++attempt) {
        double sum = 0.0;
        for (double& gap : gaps) {
            gap = surf.meanGap * std::clamp(1.0 + surf.gapSpread * rng.gaussian(), 0.5, 1.7);
            sum += gap;
        }
        bool inside = true;
        for (double& gap : gaps) {
            gap *= total / sum;
            inside = inside && gap >= 0.5 * surf.meanGap;
        }
        if (inside || attempt == 100) {
            break;
        }
    }
    // Sets: groups of bigger waves where swells of slightly different
    // periods fall into step. Two slow cycles, a whole number of times
    // round the loop, make the groups come irregularly.
    const double phase1 = rng.uniform(0.0, 2.0 * std::numbers::pi);
    const double phase2 = rng.uniform(0.0, 2.0 * std::numbers::pi);
    const auto setLevel = [&](double t) {
        const double x = 2.0 * std::numbers::pi * t / total;
        return 0.5 + 0.3 * std::cos(surf.setsPerLoop * x + phase1) +
               0.2 * std::cos((surf.setsPerLoop + 1) * x + phase2);
    };
    std::vector<Breaker> breakers(count);
    double t = rng.uniform(0.0, total);
    for (std::size_t i = 0; i < count; ++i) {
        Breaker& b = breakers[i];
        b.peak = std::fmod(t, total);
        b.next = gaps[i];
        t += gaps[i];
        const double db = -surf.setDepthDb * (1.0 - setLevel(b.peak)) + surf.sizeSpreadDb * rng.gaussian();
        b.size = std::pow(10.0, std::min(db, 1.5) / 20.0);
        // Bigger breakers crash and run up a little longer and reach
        // higher.
        const double big = std::clamp(1.0 + db / (2.0 * surf.setDepthDb), 0.0, 1.0);
        b.onset = rng.uniform(surf.minOnset, surf.maxOnset);
        b.crash = rng.uniform(surf.minCrash, surf.maxCrash) * (0.85 + 0.3 * big);
        b.runUp = rng.uniform(surf.minRunUp, surf.maxRunUp) * (0.85 + 0.3 * big);
        b.wash = rng.uniform(surf.minWash, surf.maxWash) * (0.85 + 0.3 * big);
        b.top = surf.minTop * std::pow(surf.maxTop / surf.minTop, 0.5 * big + 0.5 * rng.uniform());
        b.plunge = rng.uniform(0.0, 1.0);
        b.water = rng.logUniform(0.5, 2.0);
        // A breaker that plunges throws less foam than one that spills.
        b.foam = rng.logUniform(0.5, 2.0) * (1.2 - 0.4 * b.plunge);
        b.backwash = std::sqrt(b.size * b.water) * rng.uniform(0.5, 1.5);
        if (rng.chance(surf.split)) {
            b.split = rng.uniform(0.3, 0.9);
            b.splitSize = rng.uniform(0.3, 0.9);
        } else {
            b.split = 0.0;
            b.splitSize = 0.0;
        }
        if (rng.chance(surf.surge)) {
            b.surge = rng.uniform(1.2, 2.6);
            b.surgeSize = rng.uniform(0.3, 1.0);
        } else {
            b.surge = 0.0;
            b.surgeSize = 0.0;
        }
    }
    return breakers;
}

// Where the grains of one recording of surf go round the loop, and where in
// its noise each one reads. The offsets are drawn from their own generator,
// one for each grain, in the order the grains are laid.
class GrainPlacer {
public:
    GrainPlacer(const Loop& loop, Random& offsets)
        : m_loop(loop), m_frames(loop.frames()), m_offsets(offsets) {}

    // The frame of a time in seconds into the loop, wrapped round it, so
    // that a grain that begins before the loop's start (a negative time)
    // begins near its end.
    std::size_t frameOf(double seconds) const {
        return static_cast<std::size_t>(std::lround((seconds + m_loop.seconds()) * kSampleRate)) % m_frames;
    }

    // The number of frames in a duration in seconds.
    static std::size_t span(double seconds) { return static_cast<std::size_t>(seconds * kSampleRate); }

    // A random place in the noise for the next grain to read from.
    std::size_t offset() { return static_cast<std::size_t>(m_offsets.next() % m_frames); }

private:
    const Loop& m_loop;
    std::size_t m_frames;
    Random& m_offsets;
};

// The crash: the crest falling into the trough, the roar of its turbulence
// and of the air it drives into the water, pink from 35 Hz. It builds as
// the break runs along the crest (a Gaussian rise, time constant 0.15 to
// 0.45 s, for the references' 10-90 % rise of 0.5 to 1.15 s), decays
// exponentially (0.35 to 1 s: the 63 Hz octave falls 13 to 18 dB/s) and
// dies from the top down: its low-pass falls from its top (2 to 8 kHz)
// towards 700 Hz as it ages. Some crests break in two sections, the second
// 0.3 to 0.9 s later.
void addCrash(Signal& out, const Signal& roar, const Breaker& b, const Surf& surf, GrainPlacer& place) {
    const double lead = 4.0 * b.onset;
    for (int section = 0; section < (b.split > 0.0 ? 2 : 1); ++section) {
        const double size = section == 0 ? b.size : b.size * b.splitSize;
        const double at = section == 0 ? b.peak : b.peak + b.split;
        addGrain(
            out, roar, place.offset(), place.frameOf(at - lead), GrainPlacer::span(lead + 7.0 * b.crash),
            [&](double t) {
                const double u = t - lead;
                const double gain =
                    u < 0.0 ? std::exp(-0.5 * (u / b.onset) * (u / b.onset)) : std::exp(-u / b.crash);
                const double age = u < 0.0 ? 1.0 : std::exp(-u / (1.5 * b.crash));
                return GainCorner{size * gain, 700.0 * std::pow(b.top / 700.0, age)};
            },
            HighPass(surf.crashLowCut));
    }
}

// The thump of a plunging breaker: the air pocket under its lip collapsing,
// 40 to 150 Hz, over in a second (the references' lowest octave is the
// first to die). It is centred on the crash's break.
void addThump(Signal& out, const Signal& roar, const Breaker& b, const Surf& surf, GrainPlacer& place) {
    const double lead = 4.0 * b.onset;
    const double thumpOnset = 0.7 * b.onset;
    addGrain(
        out, roar, place.offset(), place.frameOf(b.peak - lead), GrainPlacer::span(lead + 2.5),
        [&](double t) {
            const double u = t - lead;
            const double gain =
                u < 0.0 ? std::exp(-0.5 * (u / thumpOnset) * (u / thumpOnset)) : std::exp(-u / 0.35);
            return GainCorner{surf.thump * b.plunge * b.size * gain, 150.0};
        },
        HighPass(40.0));
}

// The run-up: the broken wave rushing up the beach as a bore of white
// water, 150 Hz to a few kilohertz. It rises over a fifth of a second after
// the break and slows evenly until it stalls at the top of the beach; its
// roar, the turbulence of the flow, weakens with a high power of the speed
// (amplitude as the speed to the power 2.5), so that its level falls ever
// faster, as the references' level does (11 dB/s and steepening, down to
// the calm 2.5 to 3 s after the peak), and its top falls from 5 kHz to
// 1.2 kHz with the speed.
void addRunUp(Signal& out, const Signal& roar, const Breaker& b, const Surf& surf, GrainPlacer& place) {
    addGrain(
        out, roar, place.offset(), place.frameOf(b.peak), GrainPlacer::span(b.runUp),
        [&](double t) {
            const double rise = 1.0 - std::exp(-t / 0.2);
            const double speed = std::max(0.0, 1.0 - t / b.runUp);
            return GainCorner{surf.bore * b.water * b.size * rise * std::pow(speed, 2.5),
                              1200.0 * std::pow(5000.0 / 1200.0, speed)};
        },
        HighPass(150.0));
}

// The backwash: the water of the run-up draining back down over the sand,
// 0.5 to 3 kHz, the quieter wash between the breakers. It sets in as the
// run-up slows and goes on evenly until the next breaker overruns it, as
// the references' calm does (level flat within a few dB from 3 s after a
// peak to the next one). A breaker followed too soon by the next has none.
void addBackwash(Signal& out, const Signal& roar, const Breaker& b, const Surf& surf, GrainPlacer& place) {
    const double begin = 0.5 * b.runUp;
    const double end = b.next + 0.4;
    if (end <= begin + 1.0) {
        return;
    }
    const double length = end - begin;
    addGrain(
        out, roar, place.offset(), place.frameOf(b.peak + begin), GrainPlacer::span(length),
        [&](double t) {
            const double in = layers::smoothStep(0.0, 1.0, t);
            const double away = 1.0 - layers::smoothStep(length - 0.7, length, t);
            return GainCorner{surf.backwash * b.backwash * in * away, 8000.0};
        },
        Band(450.0, 3000.0));
}

// The foam of one breaker over time, t in seconds from its break: how thick
// it is (0 to about 1) and how high its hiss reaches. It builds over 0.45 s
// after the break, holds for 0.4 times the white water's lifetime and then
// decays with a time constant of 0.6 times it (0.8 to 1.8 s), with a
// second burst after a second surge; it thins out in the second half of its
// length as the water stalls. Its low-pass sweeps down from 9 kHz to 2.5 kHz as its smallest
// bubbles are gone first.
struct FoamShape {
    explicit FoamShape(const Breaker& breaker)
        : b(breaker), decay(0.6 * b.wash), hold(0.4 * b.wash), length(b.surge + hold + 2.2 * b.wash) {}

    double thickness(double t) const {
        const double stall = 1.0 - layers::smoothStep(0.5 * length, length, t);
        return stall * (burst(t) + b.surgeSize * burst(t - b.surge));
    }

    double corner(double t) const {
        return 2500.0 * std::pow(9000.0 / 2500.0, std::exp(-t / (0.5 * b.wash)));
    }

    // One burst of foam, u seconds after it begins.
    double burst(double u) const {
        return u <= 0.0 ? 0.0 : layers::smoothStep(0.0, 0.45, u) * std::exp(-std::max(0.0, u - hold) / decay);
    }

    const Breaker& b;
    double decay;   // seconds
    double hold;    // seconds
    double length;  // seconds from the break until the foam is gone
};

// The pops of single bubbles in one breaker's foam, 0.3 to 1.5 mm: they come
// as often and as loud as the foam is thick, and no higher than its hiss
// reaches.
void addPops(Signal& foam, const FoamShape& shape, std::size_t start, const Surf& surf, Random& popNoise) {
    const Breaker& b = shape.b;
    for (double t = popNoise.exponential(1.0 / surf.foamBubbles); t < shape.length;
         t += popNoise.exponential(1.0 / surf.foamBubbles)) {
        const double share = shape.thickness(t);
        if (popNoise.uniform() < share) {
            const double radius = popNoise.logUniform(std::max(0.0003, 3.0 / shape.corner(t)), 0.0015);
            const double gain = surf.pops * b.foam * b.size * share * popNoise.uniform(0.2, 1.0);
            Bubble::ofRadius(radius, popNoise.uniform(0.0, 0.5), gain)
                .addTo(foam, start + GrainPlacer::span(t));
        }
    }
}

// The foam: the fizz of the bubbles bursting in the white water, a hiss
// from 1.5 to 2 kHz up, breaker by breaker with the pops of its bubbles (the
// references' 4 to 8 kHz octaves fall 6 to 13 dB/s and stay within 20 dB of
// their top half of the time). It flutters a little as patches of it burst
// (depth 0.15). A second surge of some breakers (the run-up meeting a rock
// or the last backwash) brings a second burst.
void addFoam(Signal& out, const Loop& loop, const Signal& hiss, const std::vector<Breaker>& breakers,
             const Surf& surf, GrainPlacer& place, Random& hissNoise, Random& popNoise) {
    const std::size_t n = loop.frames();
    const Signal flutter = loop.modulator(hissNoise, 4.0, 30.0);
    Signal foam(n, 0.0);
    for (const Breaker& b : breakers) {
        const FoamShape shape(b);
        const std::size_t start = place.frameOf(b.peak);
        addGrain(
            foam, hiss, place.offset(), start, GrainPlacer::span(shape.length),
            [&](double t) {
                return GainCorner{surf.foam * b.foam * b.size * shape.thickness(t), shape.corner(t)};
            },
            [](double x) { return x; });
        addPops(foam, shape, start, surf, popNoise);
    }
    for (std::size_t i = 0; i < n; ++i) {
        out[i] += foam[i] * (1.0 + 0.15 * flutter[i]);
    }
}

// The distant sea: breakers further along the shore, many at once, a
// steady roar that carries the low end between the washes (real surf never
// goes dark: its 1 s levels below 200 Hz spread 2.5 to 4 dB) and a faint
// hiss of distant foam above 2 kHz. Each wanders slowly on its own (about
// 1.5 dB either way at one standard deviation), so that the low and the
// high band do not move as one. They read the roar and the hiss half and a
// third of the loop away from the breakers' own grains.
void addDistantSea(Signal& out, const Loop& loop, const Signal& roar, const Signal& hiss, const Surf& surf,
                   Random& seaNoise) {
    const std::size_t n = loop.frames();
    const Signal wander = loop.modulator(seaNoise, 0.03, 0.3);
    const Signal hissWander = loop.modulator(seaNoise, 0.05, 0.5);
    Svf seaLow;
    seaLow.setFrequency(surf.seaTop, 0.7071);
    HighPass seaHigh(40.0);
    HighPass hissHigh(2000.0);
    const double biggest = std::pow(10.0, 1.5 / 20.0);
    loop.run(0.5, [&](std::size_t i, bool keep) {
        const double y = seaLow.process(seaHigh(roar[(i + n / 2) % n])).low;
        const double h = hissHigh(hiss[(i + n / 3) % n]);
        if (keep) {
            out[i] += surf.calm * biggest *
                      (std::pow(10.0, 0.075 * wander[i]) * y +
                       surf.seaHiss * std::pow(10.0, 0.1 * hissWander[i]) * h);
        }
    });
}

// One recording of surf. Each layer draws from its own generator, split off
// in a fixed order, so that the layers do not change each other's noise.
Signal makeSurf(const Loop& loop, Random& rng, const Surf& surf) {
    Random timing = rng.split();
    Random roarNoise = rng.split();
    Random hissNoise = rng.split();
    Random offsets = rng.split();
    Random popNoise = rng.split();
    Random seaNoise = rng.split();

    const std::vector<Breaker> breakers = drawBreakers(loop, timing, surf);
    GrainPlacer place(loop, offsets);

    // The raw material: a pink roar from 35 Hz, and a flat hiss above
    // 1.5 kHz for the foam. The layers read them at random places and
    // filter them further.
    const Signal roar =
        loop.shapedNoise(roarNoise, [](double f) { return shapes::highPass(f, 35.0) / std::sqrt(f); });
    const Signal hiss = loop.shapedNoise(hissNoise, [](double f) { return shapes::highPass(f, 1500.0); });
    Signal out(loop.frames(), 0.0);

    for (const Breaker& b : breakers) {
        addCrash(out, roar, b, surf, place);
        addThump(out, roar, b, surf, place);
        addRunUp(out, roar, b, surf, place);
        addBackwash(out, roar, b, surf, place);
    }
    addFoam(out, loop, hiss, breakers, surf, place, hissNoise, popNoise);
    addDistantSea(out, loop, roar, hiss, surf, seaNoise);
    return out;
}

}  // namespace

Signal makeLightWaves(const Loop& loop, Random& rng) {
    return makeSurf(loop, rng,
                    Surf{.meanGap = 3.0,
                         .gapSpread = 0.3,
                         .setsPerLoop = 3,
                         .setDepthDb = 5.0,
                         .sizeSpreadDb = 2.0,
                         .minOnset = 0.15,
                         .maxOnset = 0.45,
                         .minCrash = 0.4,
                         .maxCrash = 1.0,
                         .minRunUp = 2.0,
                         .maxRunUp = 3.6,
                         .minWash = 1.6,
                         .maxWash = 2.6,
                         .minTop = 4000.0,
                         .maxTop = 8000.0,
                         .thump = 0.15,
                         .bore = 0.7,
                         .foam = 0.6,
                         .pops = 0.1,
                         .backwash = 0.12,
                         .surge = 0.4,
                         .split = 0.4,
                         .calm = 0.2,
                         .foamBubbles = 400.0,
                         .crashLowCut = 250.0,
                         .seaTop = 1500.0,
                         .seaHiss = 0.3});
}

Signal makeHeavyWaves(const Loop& loop, Random& rng) {
    return makeSurf(loop, rng,
                    Surf{.meanGap = 3.6,
                         .gapSpread = 0.3,
                         .setsPerLoop = 3,
                         .setDepthDb = 5.0,
                         .sizeSpreadDb = 1.5,
                         .minOnset = 0.25,
                         .maxOnset = 0.45,
                         .minCrash = 0.35,
                         .maxCrash = 0.85,
                         .minRunUp = 1.8,
                         .maxRunUp = 3.2,
                         .minWash = 1.5,
                         .maxWash = 2.3,
                         .minTop = 2000.0,
                         .maxTop = 5500.0,
                         .thump = 0.4,
                         .bore = 0.6,
                         .foam = 0.3,
                         .pops = 0.1,
                         .backwash = 0.05,
                         .surge = 0.3,
                         .split = 0.4,
                         .calm = 0.2,
                         .foamBubbles = 800.0,
                         .crashLowCut = 200.0,
                         .seaTop = 1200.0,
                         .seaHiss = 0.2});
}

}  // namespace lullabrook
