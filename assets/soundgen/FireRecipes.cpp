#include "assets/soundgen/Layers.h"
#include "assets/soundgen/Recipes.h"
#include "assets/soundgen/Shapes.h"
#include "assets/soundgen/Svf.h"

#include <algorithm>
#include <cmath>

namespace lullabrook {

namespace {

// A crackle's size: fracture noise follows a power law, many small cracks
// for every large one (the number louder than a falls as a^-b). Drawn as an
// amplitude from 1 down to the given floor.
double powerLawLevel(Random& rng, double floorDb, double exponent) {
    const double quietest = std::pow(10.0, floorDb / 20.0);
    const double u = rng.uniform();
    // Inverse of the truncated Pareto distribution between floor and 1.
    const double low = std::pow(quietest, -exponent);
    return std::pow(low - u * (low - 1.0), -1.0 / exponent);
}

// One crackle: wood splitting where steam and gas trapped in it burst out.
// The fracture is a click of a fraction of a millisecond, broadband from
// some hundreds of hertz to the top of the band; the split piece rings
// briefly, a heavily damped resonance of low Q somewhere from 1.5 to 6 kHz
// (small splinters, stiff: they ring high and die within milliseconds). The
// click has little below 0.7 to 2 kHz: the fire is hollow from 300 Hz to
// 1.5 kHz, and a crack that reaches down there stands 15 dB and more out
// of it, a pop a listener learns and hears come back every loop.
// Each part is scaled by its own peak, so that level is the crackle's peak
// whatever its band.
void addCrackle(Signal& out, std::size_t start, double level, double ringSeconds, Random& rng) {
    const std::size_t n = out.size();
    Svf body;
    body.setFrequency(rng.logUniform(1500.0, 6000.0), rng.uniform(0.8, 1.6));
    Svf floorCut;
    floorCut.setFrequency(rng.logUniform(700.0, 2000.0), 0.7071);
    const double clickDecay = rng.uniform(0.0001, 0.0004);
    const double ringShare = rng.uniform(0.3, 1.0);
    const auto frames = static_cast<std::size_t>(6.0 * ringSeconds * kSampleRate) + 8;
    Signal click(frames);
    Signal ring(frames);
    double clickPeak = 1e-12;
    double ringPeak = 1e-12;
    for (std::size_t k = 0; k < frames; ++k) {
        const double t = static_cast<double>(k) / kSampleRate;
        const double excitation = rng.gaussian();
        click[k] = floorCut.process(excitation * std::exp(-t / clickDecay)).high;
        ring[k] = body.process(excitation * std::exp(-t / ringSeconds)).band;
        clickPeak = std::max(clickPeak, std::fabs(click[k]));
        ringPeak = std::max(ringPeak, std::fabs(ring[k]));
    }
    for (std::size_t k = 0; k < frames; ++k) {
        out[(start + k) % n] +=
            level * (click[k] / clickPeak + ringShare * ring[k] / ringPeak) / (1.0 + ringShare);
    }
}

// A fizz: the tiniest crack, sap boiling in a pore, a tick of a millisecond
// or two high in the band.
void addFizz(Signal& out, std::size_t start, double level, Random& rng) {
    const std::size_t n = out.size();
    const double decay = rng.uniform(0.0002, 0.0008);
    Svf tone;
    tone.setFrequency(rng.logUniform(2500.0, 9000.0), 0.9);
    const auto frames = static_cast<std::size_t>(6.0 * decay * kSampleRate) + 1;
    for (std::size_t k = 0; k < frames; ++k) {
        const double t = static_cast<double>(k) / kSampleRate;
        out[(start + k) % n] += level * tone.process(rng.gaussian() * std::exp(-t / decay)).band;
    }
}

}  // namespace

Signal makeFire(const Loop& loop, Random& rng) {
    const std::size_t n = loop.frames();
    Random flames = rng.split();
    Random hissing = rng.split();
    Random crackling = rng.split();

    // What moves the flames. The column of hot gas sheds its eddies a few
    // times a second (about 1.5 / sqrt(diameter in metres) Hz: 2 to 3 Hz
    // for a camp fire) and flutters faster in its turbulence; the real
    // fires hold 14 to 22 % of their envelope variance at 1.4 to 5.7 Hz and
    // 26 to 30 % at 5.7 to 23 Hz. Draughts feed the whole fire in slower
    // breaths, 0.3 to 1.5 Hz (the real fire measured over 10 s and more
    // holds 5 % of its variance at 0.35 to 1.4 Hz), and with it the hiss.
    const Signal puffing = loop.modulator(flames, 1.5, 4.0);
    const Signal flutter = loop.modulator(flames, 6.0, 16.0);
    const Signal draught = loop.modulator(flames, 0.3, 1.5);
    Signal fire(n);
    Signal flame(n);
    for (std::size_t i = 0; i < n; ++i) {
        fire[i] = std::exp(0.15 * draught[i]);
        flame[i] = fire[i] * std::exp(0.25 * puffing[i] + 0.2 * flutter[i]);
    }

    // Roar: the turbulent combustion itself, noise strongest below 100 Hz
    // and falling 12 dB an octave above 90 Hz, following the flames. Its
    // third octaves fall by 13 dB from 80 to 400 Hz, between the real
    // fires' 5 to 19 dB.
    Signal roar = loop.shapedNoise(
        flames, [](double f) { return shapes::highPass(f, 35.0) * shapes::lowPass(f, 90.0); });
    for (std::size_t i = 0; i < n; ++i) {
        roar[i] *= flame[i];
    }
    layers::normalise(roar);

    // Breath: the soft rush of the flames' body, 100 to 400 Hz, following
    // the same puffing. Its top stays at 400 Hz because the real fires are
    // hollow from 400 Hz to 1.6 kHz (third octaves 23 to 30 dB below their
    // whole power in two of them, 15 to 20 dB in the third): a fire full
    // there sounds boxy.
    Signal breath = loop.shapedNoise(flames, [](double f) {
        return shapes::highPass(f, 100.0) * shapes::lowPass(f, 400.0) / std::sqrt(f);
    });
    for (std::size_t i = 0; i < n; ++i) {
        breath[i] *= flame[i];
    }
    layers::normalise(breath);

    // Hiss: steam and gas streaming out of the wood's pores and cracks,
    // many small jets at once and so nearly steady, 2 to 9 kHz, its level
    // wandering by a decibel or so as the wood heats and cools and the
    // draught comes and goes, and flickering with the flames' flutter (the
    // real fires' level above 4 kHz holds about a third of its variance at
    // 4 to 16 Hz). In the steadier real fires the hiss rises 6 dB
    // above its running median once or twice in tens of seconds; a hiss
    // that bursts more often than that is heard to return every loop.
    Signal hiss = loop.shapedNoise(
        hissing, [](double f) { return shapes::highPass(f, 2000.0) * shapes::lowPass(f, 9000.0); });
    const Signal hissLevel = loop.modulator(hissing, 0.05, 1.0);
    for (std::size_t i = 0; i < n; ++i) {
        hiss[i] *= fire[i] * std::exp(0.12 * hissLevel[i] + 0.15 * flutter[i]);
    }
    layers::normalise(hiss);

    // Crackles: the wood splits in runs, one crack loosening the next: 3
    // runs a second of 2.5 cracks on average, 40 ms apart on average, a run's
    // size from the fracture power law (exponent 1.4, so that loud runs
    // are rare) and each crack within it a little
    // smaller or as large. One crack in ten is a larger piece that rings
    // for 4 to 10 ms. The real fires show 9 to 15 onsets a second in their
    // high band, centred at 1.9 to 3.8 kHz.
    Signal crackles(n, 0.0);
    for (const std::size_t frame : loop.poissonEvents(crackling, 3.0)) {
        double at = static_cast<double>(frame);
        const int count = 1 + static_cast<int>(crackling.exponential(2.0));
        const double runLevel = powerLawLevel(crackling, -24.0, 1.4);
        for (int c = 0; c < count; ++c) {
            const double level = runLevel * crackling.uniform(0.3, 1.0);
            const double ring =
                crackling.chance(0.1) ? crackling.uniform(0.004, 0.010) : crackling.uniform(0.0006, 0.003);
            addCrackle(crackles, static_cast<std::size_t>(at) % n, level, ring, crackling);
            at += crackling.exponential(0.04 * kSampleRate);
        }
    }
    layers::normalise(crackles);

    // Fizzing: the finest cracks, some 150 a second, their density rising
    // and falling with the flames' flutter and puffing and with the
    // draught: the fine grain of the real fires' high band.
    Signal fizz(n, 0.0);
    const auto fizzShare = [&](std::size_t i) {
        return layers::toUnit(0.6 * flutter[i] + 0.3 * puffing[i] + 0.5 * draught[i]);
    };
    for (const std::size_t frame : loop.poissonEvents(crackling, 300.0, fizzShare)) {
        addFizz(fizz, frame, powerLawLevel(crackling, -20.0, 1.5), crackling);
    }
    layers::normalise(fizz);

    // The weights put 18 % of the power above 4 kHz, the hiss and spit of a
    // fire close by (real fires 3 to 62 %, close camp fires 30 to 48 %),
    // and keep every crackle within 15 dB of its surroundings.
    Signal out = roar;
    layers::addScaled(out, breath, 0.2);
    layers::addScaled(out, hiss, 0.55);
    layers::addScaled(out, fizz, 0.15);
    layers::addScaled(out, crackles, 0.4);
    return out;
}

}  // namespace lullabrook
