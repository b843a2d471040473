#include "assets/soundgen/Bubble.h"
#include "assets/soundgen/Layers.h"
#include "assets/soundgen/Recipes.h"
#include "assets/soundgen/Shapes.h"
#include "assets/soundgen/Svf.h"

#include <algorithm>
#include <cmath>

// Rain as it reaches a listener: the impacts of drops on leaves, soil and
// puddles. A few thousand a second of the nearest are drawn one by one, and
// the rare large ones among them stand out as sharp ticks; the countless far
// ones merge into a hiss. The figures quoted below are those of real
// recordings of light and heavy rain measured by scripts/texture_stats.py
// (assets/realism/references.json).
namespace lullabrook {

namespace {

// What sets a light shower apart from a downpour.
struct Rain {
    double rainRate;     // mm/h: sets the sizes of the drops (Marshall-Palmer)
    double nearDrops;    // drops per second near enough to be heard one by one
    double reach;        // the farthest of them over the nearest, by distance
    double surfaceDb;    // spread of their loudness by what they land on, dB
    double puddleShare;  // share of them that fall into standing water
    double radiation;    // Hz: below this the splashes radiate weakly
    double bed;          // weight of the hiss of the far drops (the near ones weigh 1)
    double bedTop;       // Hz: the far drops sound duller (air and foliage in between)
    double roar;         // weight of the low roar: a downpour's drumming, a shower's far patter on roofs
    double roarLowHz;    // its band
    double roarHighHz;
    double wanderDb;     // the rain's strength drifts this much either way
    double flurryDb;     // the far drops' hiss flickers this much at 2 to 16 Hz, as gusts carry it
};

// Terminal fall speed of a drop of the given diameter in mm, m/s (Atlas,
// Srivastava and Sekhon 1973): 2 m/s at 0.5 mm, 4 at 1 mm, 6.5 at 2 mm.
double fallSpeed(double diameterMm) {
    return std::max(0.1, 9.65 - 10.3 * std::exp(-0.6 * diameterMm));
}

// The diameter in mm of the next drop to land: Marshall-Palmer sizes,
// N(D) = N0 exp(-lambda D) with lambda = 4.1 R^-0.21 per mm for a rain rate
// R in mm/h, weighted by the fall speed (a fast drop lands more often than
// its share of the air suggests), from 0.3 mm (smaller ones are too faint
// to matter) to 5 mm (larger ones break up as they fall). Drawn from the
// exponential by inversion and thinned by the fall speed.
double dropDiameter(Random& rng, double lambda) {
    constexpr double smallest = 0.3;
    constexpr double largest = 5.0;
    const double tail = 1.0 - std::exp(-lambda * (largest - smallest));
    const double fastest = fallSpeed(largest);
    for (;;) {
        const double d = smallest - std::log(1.0 - rng.uniform() * tail) / lambda;
        if (rng.uniform() * fastest < fallSpeed(d)) {
            return d;
        }
    }
}

// One drop's impact, peaking near `level`. First the click of the contact:
// the pressure follows the rate of change of the force that stops the drop,
// a wavelet (the derivative of a Gaussian) 0.04 to 0.09 ms wide, either way
// up; the loudest ticks of real light rain are such spikes of one or two
// samples. Then the hiss of the splash, the crown and its spray breaking up:
// noise at 0.3 to 0.8 of the click's peak dying away in 0.3 ms plus 0.5 ms
// per mm of the drop's diameter.
void addImpact(Signal& out, std::size_t start, double diameterMm, double level, Random& rng) {
    const std::size_t n = out.size();
    const double width = rng.uniform(0.8, 2.0);  // frames
    const double centre = 4.0 * width + rng.uniform();
    const auto clickFrames = static_cast<std::size_t>(8.0 * width) + 2;
    // The wavelet -t exp(-t^2 / 2) peaks at exp(-1/2), one width from its centre.
    const double clickScale = (rng.chance(0.5) ? 1.0 : -1.0) * level / std::exp(-0.5);
    for (std::size_t k = 0; k < clickFrames; ++k) {
        const double t = (static_cast<double>(k) - centre) / width;
        out[(start + k) % n] -= clickScale * t * std::exp(-0.5 * t * t);
    }
    const double splashSeconds = (0.3 + 0.5 * diameterMm) / 1000.0;
    const double fade = std::exp(-1.0 / (splashSeconds * kSampleRate));
    const auto splashFrames = static_cast<std::size_t>(5.0 * splashSeconds * kSampleRate) + 1;
    double amplitude = level * rng.uniform(0.3, 0.8) * std::sqrt(3.0);  // uniform noise of that RMS
    const std::size_t from = start + clickFrames / 2;
    for (std::size_t k = 0; k < splashFrames; ++k) {
        out[(from + k) % n] += amplitude * (2.0 * rng.uniform() - 1.0);
        amplitude *= fade;
    }
}

// A splash is small next to the wavelengths of a few hundred hertz and
// radiates them weakly: a second-order high-pass, 12 dB per octave below
// its corner, with the slight resonance (Q 1.2) of the leaves and puddle
// surfaces the drops strike. It puts the real light rain's third octaves
// from 50 to 800 Hz within 3 dB (they fall 46 dB from 400 Hz to 50 Hz).
constexpr double kRadiationQ = 1.2;

double radiationResponse(double f, double corner) {
    const double x = f / corner;
    const double damping = x / kRadiationQ;
    return x * x / std::sqrt((1.0 - x * x) * (1.0 - x * x) + damping * damping);
}

Signal makeRain(const Loop& loop, Random& rng, const Rain& rain) {
    const std::size_t n = loop.frames();
    Random strength = rng.split();
    Random drops = rng.split();
    Random bedNoise = rng.split();
    Random roarStrength = rng.split();

    // The strength of the rain drifts slowly: the drop rate and the hiss
    // follow it.
    const Signal wander = loop.modulator(strength, 0.02, 0.2);
    const double wanderLimit = std::pow(10.0, rain.wanderDb / 20.0);
    Signal strengthGain(n);  // within wanderDb either way of 1
    for (std::size_t i = 0; i < n; ++i) {
        strengthGain[i] = std::exp(std::log(wanderLimit) * std::tanh(wander[i]));
    }

    // The near drops, each one drawn and placed.
    const double lambda = 4.1 * std::pow(rain.rainRate, -0.21);
    Signal impacts(n, 0.0);
    const auto share = [&](std::size_t i) { return strengthGain[i] / wanderLimit; };
    for (const std::size_t frame : loop.poissonEvents(drops, rain.nearDrops * wanderLimit, share)) {
        const double d = dropDiameter(drops, lambda);
        // A fixed small share of a drop's kinetic energy, m v^2 ~ D^3 v^2,
        // becomes sound, so the click's pressure grows as D^1.5 v: a 2 mm
        // drop is 13 dB louder than a 1 mm one, which is 15 dB louder than
        // one of 0.5 mm. The loudest ticks are thus the rare large drops.
        // The drops land evenly over the ground round the listener, out to
        // `reach` times the nearest distance, and their pressure falls as
        // one over the distance; what they land on adds its own spread.
        const double across2 = drops.uniform() * (rain.reach * rain.reach - 1.0);
        const double distance = std::sqrt(1.0 + across2);  // in nearest distances
        const double surface = std::pow(10.0, rain.surfaceDb * drops.gaussian() / 20.0);
        const double level = std::pow(d, 1.5) * fallSpeed(d) / fallSpeed(1.0) * surface / distance;
        addImpact(impacts, frame, d, level, drops);
        // Only a drop over 2.2 mm falling into water rings audibly: it
        // folds its crater over a pocket of air now and then (irregular
        // entrainment, about one in two), a bubble of 0.5 to 2.5 mm radius
        // ringing at 1.2 to 6 kHz. Smaller drops trap bubbles that ring at
        // 13 to 25 kHz, above this format's band. In light rain that makes
        // about one ring a second.
        if (d > 2.2 && drops.chance(0.5 * rain.puddleShare)) {
            const double radius = drops.logUniform(0.0005, 0.0025);
            const double ring = level * drops.uniform(0.3, 1.0) / std::pow(radius / 0.001, 1.5);
            const auto delay = static_cast<std::size_t>(drops.uniform(0.002, 0.01) * kSampleRate);
            Bubble::ofRadius(radius, drops.uniform(0.1, 0.5), ring).addTo(impacts, frame + delay);
        }
    }
    Svf radiation;
    radiation.setFrequency(rain.radiation, kRadiationQ);
    Signal near(n);
    loop.run(0.1, [&](std::size_t i, bool keep) {
        const double value = radiation.process(impacts[i]).high;
        if (keep) {
            near[i] = value;
        }
    });
    layers::normalise(near);

    // The far drops: so many, each so faint, that together they are
    // Gaussian noise with the spectrum of one splash, dulled by the way.
    Signal bed = loop.shapedNoise(bedNoise, [&](double f) {
        return radiationResponse(f, rain.radiation) * shapes::lowPass(f, rain.bedTop, 1);
    });
    const Signal flurry = loop.modulator(roarStrength, 2.0, 16.0);
    const double flurryNepers = rain.flurryDb * std::log(10.0) / 20.0;
    for (std::size_t i = 0; i < n; ++i) {
        bed[i] *= strengthGain[i] * std::exp(flurryNepers * flurry[i]);
    }
    layers::normalise(bed);

    Signal out = near;
    layers::addScaled(out, bed, rain.bed);
    if (rain.roar > 0.0) {
        // The drumming of the rain on the ground, roofs and standing water
        // all round, its low part radiated by surfaces far larger than a
        // splash. It comes from everywhere at once, so its strength drifts
        // on its own rather than with the near drops': in real rain the
        // 1 s levels below 200 Hz and above 4 kHz correlate at -0.2 to 0.5.
        Signal roar = loop.shapedNoise(bedNoise, [&rain](double f) {
            return shapes::highPass(f, rain.roarLowHz, 3) * shapes::lowPass(f, rain.roarHighHz, 3);
        });
        const Signal roarWander = loop.modulator(roarStrength, 0.02, 0.2);
        for (std::size_t i = 0; i < n; ++i) {
            roar[i] *= std::exp(std::log(wanderLimit) * std::tanh(roarWander[i]));
        }
        layers::addScaled(out, roar, rain.roar);
    }
    return out;
}

}  // namespace

// A shower of 2 mm/h. The near drops and the hiss are weighed against the
// peaks of the real light rain above 2 kHz: 21 a second stand 4 times its
// RMS above it, 1.9 a second 8 times (here 20 and 1.8), 2.4 onsets a second
// 6 dB over the running median (here 2.7), and its level varies by 0.48 dB
// from one 100 ms to the next (here 0.56). Its strength drifts by 0.5 dB:
// the real one's level varies by 0.27 dB from second to second (here 0.29).
// Far off it patters on roofs and the ground, a faint bed below 200 Hz that
// holds 0.5 % of the power (real light rain 0.2 to 2 %).
Signal makeLightRain(const Loop& loop, Random& rng) {
    return makeRain(loop, rng,
                    Rain{.rainRate = 2.0,
                         .nearDrops = 2000.0,
                         .reach = 3.0,
                         .surfaceDb = 2.0,
                         .puddleShare = 0.3,
                         .radiation = 400.0,
                         .bed = 1.8,
                         .bedTop = 6000.0,
                         .roar = 0.15,
                         .roarLowHz = 40.0,
                         .roarHighHz = 180.0,
                         .wanderDb = 0.5,
                         .flurryDb = 0.0});
}

// A downpour of 25 mm/h: larger drops (one in twenty over 2.2 mm, against
// one in 260 in the shower), so many near ones under so loud a hiss that
// few stand out: 3 a second stand 5 times the RMS above 2 kHz (the real
// heavy rains 1.9 and 4.4), 0.6 onsets a second (the real ones 0.18 and
// 0.53). Standing water everywhere, larger splashes radiating down to
// 300 Hz, and the drumming roar from 50 to 300 Hz, which puts 6.5 % of the
// power below 200 Hz: real heavy rain has a body that the game loops, with
// 0.5 and 4.5 % between 100 and 300 Hz, lack.
Signal makeHeavyRain(const Loop& loop, Random& rng) {
    return makeRain(loop, rng,
                    Rain{.rainRate = 25.0,
                         .nearDrops = 5000.0,
                         .reach = 3.0,
                         .surfaceDb = 2.0,
                         .puddleShare = 0.6,
                         .radiation = 300.0,
                         .bed = 2.0,
                         .bedTop = 4000.0,
                         .roar = 0.8,
                         .roarLowHz = 50.0,
                         .roarHighHz = 300.0,
                         .wanderDb = 1.0,
                         .flurryDb = 0.8});
}

}  // namespace lullabrook
