#include "WavWriter.h"

#include "Loop.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace lullabrook {

namespace {

void put16(std::string& out, std::uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

}  // namespace

void WavWriter::write(const std::string& path, const std::vector<std::int16_t>& samples)
{
    constexpr std::uint32_t channels = 1;
    constexpr std::uint32_t bitsPerSample = 16;
    constexpr std::uint32_t blockAlign = channels * bitsPerSample / 8;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * blockAlign);

    std::string bytes;
    bytes.reserve(44 + dataBytes);
    bytes += "RIFF";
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
        put16(bytes, static_cast<std::uint16_t>(sample));
    }

    const std::string temporary = path + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            throw std::runtime_error("cannot write " + temporary);
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        throw std::runtime_error("cannot rename " + temporary + " to " + path);
    }
}

}  // namespace lullabrook
