#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

// Byte-level output shared by the asset generators: little-endian fields, as
// WAV, icon and cursor files store them, and whole files written so that a
// failed build never leaves a half-written file behind.

namespace lullabrook {

inline void put16LittleEndian(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

inline void put32LittleEndian(std::string& out, std::uint32_t value) {
    put16LittleEndian(out, value & 0xFFFF);
    put16LittleEndian(out, value >> 16);
}

// Writes bytes to a temporary file beside path, then renames it into place.
inline void writeFileAtomically(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file)
            throw std::runtime_error("cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot rename " + temporary + " to " + path);
}

}  // namespace lullabrook
