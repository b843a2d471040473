#include "assets/soundgen/Recipes.h"

#include <array>
#include <cstddef>

namespace lullabrook {

namespace {

using product::Sound;

// The waves loop over three minutes, so that two dozen breakers, each
// different, in three sets of bigger waves, pass before the pattern comes
// round again; the two storms over two minutes, for a dozen gusts and a few
// whistles; the other nature sounds over one minute, the plain noises over
// half a minute (noise has no pattern to recognise).
constexpr std::array kRecipes = {
    Recipe{Sound::LightWaves, 180, 0x5EA5CA9EULL, makeLightWaves},
    Recipe{Sound::HeavyWaves, 180, 0x5707A5EAULL, makeHeavyWaves},
    Recipe{Sound::LightRain, 60, 0xD8155AFEULL, makeLightRain},
    Recipe{Sound::HeavyRain, 60, 0xD0A2F811ULL, makeHeavyRain},
    Recipe{Sound::Stream, 60, 0xB7007E5EULL, makeStream},
    Recipe{Sound::Waterfall, 60, 0xCA5CADE5ULL, makeWaterfall},
    Recipe{Sound::Fire, 60, 0xF12EC7A3ULL, makeFire},
    Recipe{Sound::Blizzard, 120, 0xB1122A4DULL, makeBlizzard},
    Recipe{Sound::Hurricane, 120, 0x7A1F0045ULL, makeHurricane},
    Recipe{Sound::WhiteNoise, 30, 0x0000E417ULL, makeWhiteNoise},
    Recipe{Sound::PinkNoise, 30, 0x000091C4ULL, makePinkNoise},
    Recipe{Sound::BrownNoise, 30, 0x0000B20AULL, makeBrownNoise},
};

// Recipe i makes the catalogue's recording i: a recording added to
// channels/catalogue.txt, or one moved there, fails the build here until its
// recipe follows.
constexpr bool inCatalogueOrder() {
    if (kRecipes.size() != product::kCatalogue.size())
        return false;
    for (std::size_t i = 0; i < kRecipes.size(); ++i)
        if (kRecipes[i].sound != product::kCatalogue[i].sound)
            return false;
    return true;
}
static_assert(inCatalogueOrder(), "one recipe for each recording of channels/catalogue.txt, in its order");

}  // namespace

const std::vector<Recipe>& recipes() {
    static const std::vector<Recipe> list(kRecipes.begin(), kRecipes.end());
    return list;
}

}  // namespace lullabrook
