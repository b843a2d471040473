#pragma once

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

// The WAV files the measuring tools play, written through libsndfile: the
// tools need well-formed recordings only, and the tests' byte-by-byte
// builder, made for broken files, stays with the tests.

namespace lullabrook::bench {

// Writes samples in [-1, 1] to path as 16-bit mono PCM at rate hertz, the
// format of the program's own recordings. Throws std::runtime_error naming
// the file and the cause when it cannot.
// A 441 Hz tone of the given amplitude, frames long at rate hertz (441 Hz
// fits whole cycles into a second at 22050 Hz and 44100 Hz, so a second of
// it loops without a seam).
inline std::vector<double> tone441(double amplitude, std::size_t frames, int rate) {
    std::vector<double> samples(frames);
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = amplitude * std::sin(2 * std::numbers::pi * 441.0 * static_cast<double>(i) / rate);
    return samples;
}

inline void writeMonoWav16(const std::string& path, const std::vector<double>& samples, int rate) {
    std::vector<std::int16_t> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](double s) {
        return static_cast<std::int16_t>(std::lrint(std::clamp(s * 32768.0, -32768.0, 32767.0)));
    });
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    const sf_count_t written = sf_write_short(file, pcm.data(), static_cast<sf_count_t>(pcm.size()));
    const int closed = sf_close(file);
    if (written != static_cast<sf_count_t>(pcm.size()) || closed != 0)
        throw std::runtime_error(path + ": the samples could not all be written");
}

}  // namespace lullabrook::bench
