// Writes the fuzzer's seed corpus: small valid WAV files of every accepted
// kind and a few broken ones, into the folder given as the only argument.

#include "tests/support/WavBuilder.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace lullabrook::test;

// A wrong argument count ends with status 2 before the disk is touched; otherwise all seeds are
// built in memory first and then written out in one loop.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // Missing parent folders are made too, and a folder that already exists is accepted, so the
    // program can run again on the same one.
    std::filesystem::create_directories(folder);
    const auto wave = sineWave(441, 0.5, 22050, 64);
    // Interleaved left and right samples, the right one negated so that the channels differ: 0.5
    // in the wave becomes 0.5, -0.5.
    std::vector<double> stereo;
    for (double s : wave) {
        stereo.push_back(s);
        stereo.push_back(-s);
    }
    struct Seed {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    // The bit depth given to fmt must match the one given to encodeSamples, and two-channel
    // entries need the interleaved samples. Format tag 1 is integer PCM, 3 is float, 0xFFFE is
    // extensible and 0x11 is IMA ADPCM. The LIST payload has 13 bytes, an odd length, which RIFF
    // follows with a pad byte.
    const Seed seeds[] = {
        {"pcm8", WavBuilder().fmt(1, 1, 22050, 8).data(encodeSamples(wave, 8)).build()},
        {"pcm16", monoWav16(wave)},
        {"pcm24_44100", WavBuilder().fmt(1, 1, 44100, 24).data(encodeSamples(wave, 24)).build()},
        {"pcm32_stereo", WavBuilder().fmt(1, 2, 48000, 32).data(encodeSamples(stereo, 32)).build()},
        {"float32", WavBuilder().fmt(3, 1, 8000, 32).data(encodeSamples(wave, 32, true)).build()},
        {"float64", WavBuilder().fmt(3, 1, 22050, 64).data(encodeSamples(wave, 64, true)).build()},
        {"extensible", WavBuilder().fmt(0xFFFE, 2, 32000, 16).data(encodeSamples(stereo, 16)).build()},
        {"chunks", WavBuilder()
                       .chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 1, 0, 0, 0, 'x'})
                       .fmt(1, 1, 22050, 16)
                       .chunk("fact", {64, 0, 0, 0})
                       .data(encodeSamples(wave, 16))
                       .build()},
        {"adpcm", WavBuilder().fmt(0x11, 1, 22050, 4).data(std::vector<unsigned char>(64, 0)).build()},
        {"truncated", WavBuilder().fmt(1, 1, 22050, 16).chunk("data", {0, 0, 0, 0}, 4000).build()},
    };
    // Names must be unique, since each becomes a path such as folder/pcm8.wav.
    for (const Seed& seed : seeds)
        writeFile(folder + "/" + seed.name + ".wav", seed.bytes);
    return 0;
}
