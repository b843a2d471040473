#include "assets/soundgen/Recipes.h"
#include "assets/soundgen/Shapes.h"

#include <cmath>

namespace lullabrook {

// The coloured noises are made in the frequency domain over exactly the
// loop: every bin gets the magnitude of the colour and a random phase, so
// the spectrum is the colour's to a fraction of a decibel and the loop has
// no seam at all.

Signal makeWhiteNoise(const Loop& loop, Random& rng) {
    return loop.shapedNoise(rng, [](double) { return 1.0; });
}

Signal makePinkNoise(const Loop& loop, Random& rng) {
    // Power falling as 1/f, 3 dB per octave. Below 10 Hz a high-pass takes
    // out the inaudible drift that 1/f would otherwise pile up there.
    return loop.shapedNoise(rng, [](double f) { return shapes::highPass(f, 10.0) / std::sqrt(f); });
}

Signal makeBrownNoise(const Loop& loop, Random& rng) {
    // Power falling as 1/f^2, 6 dB per octave, with a 20 Hz high-pass:
    // without it most of the energy would be sub-bass that nobody hears and
    // that the loudness match would pay for in level.
    return loop.shapedNoise(rng, [](double f) { return shapes::highPass(f, 20.0) / f; });
}

}  // namespace lullabrook
