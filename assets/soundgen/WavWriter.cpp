/*
 * Builds the whole recording in memory, header first and then samples, and hands it over in one
 * piece; the header's sizes come from the sample count, so nothing is patched afterwards.
 */
#include "assets/soundgen/WavWriter.h"

#include "assets/BinaryOutput.h"
#include "assets/soundgen/Loop.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace lullabrook {

namespace {

void put16(std::string& out, std::uint32_t value) {
    put16LittleEndian(out, value);
}
void put32(std::string& out, std::uint32_t value) {
    put32LittleEndian(out, value);
}

}  // namespace

void WavWriter::write(const std::string& path, const std::vector<std::int16_t>& samples) {
    constexpr std::uint32_t channels = 1;
    constexpr std::uint32_t bitsPerSample = 16;
    constexpr std::uint32_t blockAlign = channels * bitsPerSample / 8;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * blockAlign);

    std::string bytes;
    bytes.reserve(44 + dataBytes);
    bytes += "RIFF";
    // The RIFF size leaves out the tag and this field, 8 of the 44 header bytes: three samples
    // give 36 + 6 = 42, none give 36.
    put32(bytes, 36 + dataBytes);
    bytes += "WAVE";
    bytes += "fmt ";
    put32(bytes, 16);
    put16(bytes, 1);  // PCM
    put16(bytes, channels);
    put32(bytes, kSampleRate);
    put32(bytes, kSampleRate * blockAlign);
    put16(bytes, blockAlign);
    put16(bytes, bitsPerSample);
    bytes += "data";
    put32(bytes, dataBytes);
    for (const std::int16_t sample : samples) {
        // The cast stops sign extension to 32 bits: -1 is passed as 0xFFFF, not 0xFFFFFFFF.
        put16(bytes, static_cast<std::uint16_t>(sample));
    }

    writeFileAtomically(path, bytes);
}

}  // namespace lullabrook
