#pragma once

#include "assets/soundgen/Loop.h"
#include "assets/soundgen/Random.h"
#include "product/Catalogue.h"

#include <cstdint>
#include <vector>

// The twelve recordings: how each one is made, and the list that the
// generator works through. Every recipe builds its sound from the physics of
// the sound (breaking swells, single drops and bubbles, crackles, wind over
// edges) on a loop of the given length, from the random generator it is
// handed; the level is set afterwards by the mastering stage.
namespace lullabrook {

Signal makeLightWaves(const Loop& loop, Random& rng);
Signal makeHeavyWaves(const Loop& loop, Random& rng);
Signal makeLightRain(const Loop& loop, Random& rng);
Signal makeHeavyRain(const Loop& loop, Random& rng);
Signal makeStream(const Loop& loop, Random& rng);
Signal makeWaterfall(const Loop& loop, Random& rng);
Signal makeFire(const Loop& loop, Random& rng);
Signal makeBlizzard(const Loop& loop, Random& rng);
Signal makeHurricane(const Loop& loop, Random& rng);
Signal makeWhiteNoise(const Loop& loop, Random& rng);
Signal makePinkNoise(const Loop& loop, Random& rng);
Signal makeBrownNoise(const Loop& loop, Random& rng);

struct Recipe {
    product::Sound sound;  // the recording of the product's catalogue it makes
    int seconds;           // loop length
    std::uint64_t seed;    // fixed: the same recording from every build
    Signal (*make)(const Loop&, Random&);

    // The file it is written to, as the program's catalogue names it.
    const char* fileName() const { return product::catalogueEntry(sound).fileName; }
};

// One for each recording of the catalogue, in its order (channel 0 to 11).
const std::vector<Recipe>& recipes();

}  // namespace lullabrook
