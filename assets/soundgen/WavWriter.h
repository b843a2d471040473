#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lullabrook {

// Writes 16-bit mono PCM at the recordings' rate as a canonical WAV file:
// a RIFF header, a 16-byte format chunk and the data chunk, nothing else.
// The file is written under a temporary name and renamed, so that an
// interrupted build never leaves a truncated recording that looks finished.
class WavWriter {
public:
    static void write(const std::string& path, const std::vector<std::int16_t>& samples);
};

}  // namespace lullabrook
