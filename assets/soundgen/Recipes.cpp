#include "assets/soundgen/Recipes.h"

namespace lullabrook {

const std::vector<Recipe>& recipes() {
    // The waves loop over three minutes, so that two dozen breakers, each
    // different, in three sets of bigger waves, pass before the pattern
    // comes round again; the two storms over two minutes, for a dozen gusts
    // and a few whistles; the other nature sounds over one minute, the
    // plain noises over half a minute (noise has no pattern to recognise).
    static const std::vector<Recipe> list = {
        {"Nature Waves Light.wav", 180, 0x5EA5CA9EULL, makeLightWaves},
        {"Nature Waves Heavy.wav", 180, 0x5707A5EAULL, makeHeavyWaves},
        {"Nature Rain Light.wav", 60, 0xD8155AFEULL, makeLightRain},
        {"Nature rain heavy.wav", 60, 0xD0A2F811ULL, makeHeavyRain},
        {"Nature stream.wav", 60, 0xB7007E5EULL, makeStream},
        {"Nature Waterfall.wav", 60, 0xCA5CADE5ULL, makeWaterfall},
        {"Nature fire.wav", 60, 0xF12EC7A3ULL, makeFire},
        {"Nature blizzard.wav", 120, 0xB1122A4DULL, makeBlizzard},
        {"Nature Hurricane.wav", 120, 0x7A1F0045ULL, makeHurricane},
        {"Noise White.wav", 30, 0x0000E417ULL, makeWhiteNoise},
        {"Noise Pink.wav", 30, 0x000091C4ULL, makePinkNoise},
        {"Noise Brown.wav", 30, 0x0000B20AULL, makeBrownNoise},
    };
    return list;
}

}  // namespace lullabrook
