#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

// Builds WAV files byte by byte for tests, fuzz seeds and measurements, so
// that every fixture, broken ones included, is made in the test itself.

namespace lullabrook::test {

inline void appendLe16(std::vector<unsigned char>& out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}

inline void appendLe32(std::vector<unsigned char>& out, std::uint32_t value) {
    appendLe16(out, value & 0xffff);
    appendLe16(out, value >> 16);
}

// A RIFF/WAVE file as a list of chunks. Sizes are computed on build() unless
// a chunk overrides its declared size (to make truncated or lying files).
class WavBuilder {
public:
    struct Chunk {
        std::string id;
        std::vector<unsigned char> body;
        std::int64_t declaredSize = -1;  // -1: the body's real size
    };

    // A plain fmt chunk. tag 1 PCM, 3 float, 0xFFFE extensible (then
    // subFormatTag goes into the sub-format GUID).
    WavBuilder& fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                    std::uint16_t subFormatTag = 1) {
        std::vector<unsigned char> body;
        const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
        appendLe16(body, tag);
        appendLe16(body, channels);
        appendLe32(body, rate);
        appendLe32(body, rate * align);
        appendLe16(body, align);
        appendLe16(body, bits);
        if (tag == 0xFFFE) {
            appendLe16(body, 22);
            appendLe16(body, bits);                     // valid bits
            appendLe32(body, channels == 2 ? 3u : 4u);  // speaker mask
            appendLe16(body, subFormatTag);
            const unsigned char tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
            body.insert(body.end(), tail, tail + 14);
        }
        return chunk("fmt ", std::move(body));
    }

    WavBuilder& data(std::vector<unsigned char> body) { return chunk("data", std::move(body)); }

    WavBuilder& chunk(std::string id, std::vector<unsigned char> body, std::int64_t declaredSize = -1) {
        m_chunks.push_back({std::move(id), std::move(body), declaredSize});
        return *this;
    }

    std::vector<unsigned char> build() const {
        std::vector<unsigned char> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        for (const Chunk& c : m_chunks) {
            out.insert(out.end(), c.id.begin(), c.id.end());
            appendLe32(out, static_cast<std::uint32_t>(c.declaredSize >= 0 ? c.declaredSize : c.body.size()));
            out.insert(out.end(), c.body.begin(), c.body.end());
            if (c.body.size() % 2 && c.declaredSize < 0)
                out.push_back(0);
        }
        const std::uint32_t riffSize = static_cast<std::uint32_t>(out.size() - 8);
        std::memcpy(out.data() + 4, &riffSize, 4);  // little-endian hosts only
        return out;
    }

private:
    std::vector<Chunk> m_chunks;
};

// Encodes samples in [-1, 1] as the little-endian body of a data chunk.
// bits 8 (unsigned), 16, 24, 32 integer, or 32/64 float when isFloat.
inline std::vector<unsigned char> encodeSamples(const std::vector<double>& samples, int bits,
                                                bool isFloat = false) {
    std::vector<unsigned char> out;
    for (double s : samples) {
        if (isFloat && bits == 32) {
            const float f = static_cast<float>(s);
            std::uint32_t u;
            std::memcpy(&u, &f, 4);
            appendLe32(out, u);
        } else if (isFloat) {
            std::uint64_t u;
            std::memcpy(&u, &s, 8);
            appendLe32(out, static_cast<std::uint32_t>(u));
            appendLe32(out, static_cast<std::uint32_t>(u >> 32));
        } else if (bits == 8) {
            const long v = std::lround(std::clamp(s, -1.0, 127.0 / 128.0) * 128.0) + 128;
            out.push_back(static_cast<unsigned char>(v));
        } else {
            const double full = std::ldexp(1.0, bits - 1);
            const long long v = std::llround(std::clamp(s * full, -full, full - 1));
            const auto u = static_cast<std::uint32_t>(v);
            for (int b = 0; b < bits / 8; ++b)
                out.push_back(static_cast<unsigned char>((u >> (8 * b)) & 0xff));
        }
    }
    return out;
}

// A sine of the given frequency (Hz) and peak amplitude, frames long.
inline std::vector<double> sineWave(double frequency, double amplitude, int rate, std::size_t frames) {
    std::vector<double> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
    return out;
}

// A 16-bit mono WAV at the given rate holding the samples.
inline std::vector<unsigned char> monoWav16(const std::vector<double>& samples, std::uint32_t rate = 22050) {
    return WavBuilder().fmt(1, 1, rate, 16).data(encodeSamples(samples, 16)).build();
}

inline void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace lullabrook::test
