/*
 * Builds a PNG file in memory, from the inside out. The picture becomes rows of RGBA bytes, the
 * rows are wrapped in a zlib stream, and that stream becomes the data of one chunk between the
 * header and end chunks. Two checksums guard different layers: Adler-32 covers the raw rows,
 * CRC-32 each chunk.
 */
#include "assets/imagegen/PngWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace lullabrook {

namespace {

// Most significant byte first, as PNG and the zlib checksum need it; the icon files use the
// opposite order.
void put32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

std::uint32_t crc32(const std::string& bytes) {
    // Built once, on the first call: entry n is the CRC remainder of the byte n, so the loop below
    // handles a whole byte per step.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFU;
    for (const char byte : bytes) {
        c = table[(c ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFU;
}

std::uint32_t adler32(const std::string& bytes) {
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char byte : bytes) {
        // The cast matters where char is signed: byte 0xFF would otherwise subtract 1 instead of
        // adding 255. Both sums stay below 65521, so each fits its 16-bit half of the result.
        a = (a + static_cast<std::uint8_t>(byte)) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// A chunk: length, type, data, and the CRC of type and data.
void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    put32(out, crc32(body));
}

// A zlib stream of stored deflate blocks (at most 65535 bytes each).
std::string zlibStored(const std::string& raw) {
    std::string out = "\x78\x01";  // deflate, 32 KiB window, no preset dictionary
    std::size_t at = 0;
    // The body runs at least once, so even empty input gets its final block; 70000 bytes give
    // blocks of 65535 and 4465, the second marked last.
    do {
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + length == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<char>(length & 0xFF));
        out.push_back(static_cast<char>(length >> 8));
        // A stored block repeats its length with all bits inverted, which lets a decoder detect a
        // damaged header.
        out.push_back(static_cast<char>(~length & 0xFF));
        out.push_back(static_cast<char>((~length >> 8) & 0xFF));
        out.append(raw, at, length);
        at += length;
    } while (at < raw.size());
    put32(out, adler32(raw));
    return out;
}

}  // namespace

std::string PngWriter::encode(const PixelMap& picture) {
    std::string header;
    put32(header, static_cast<std::uint32_t>(picture.width()));
    put32(header, static_cast<std::uint32_t>(picture.height()));
    header.push_back(8);  // bits per channel
    header.push_back(6);  // colour type: RGBA
    header.push_back(0);  // deflate
    header.push_back(0);  // adaptive filtering
    header.push_back(0);  // not interlaced

    std::string raw;
    for (int y = 0; y < picture.height(); ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < picture.width(); ++x) {
            const Rgb colour = picture.colour(x, y);
            // Alpha alone tells a transparent pixel from a drawn black one, as both have zero
            // colour bytes.
            const bool clear = picture.transparent(x, y);
            raw.push_back(static_cast<char>(clear ? 0 : colour.red));
            raw.push_back(static_cast<char>(clear ? 0 : colour.green));
            raw.push_back(static_cast<char>(clear ? 0 : colour.blue));
            raw.push_back(static_cast<char>(clear ? 0 : 255));
        }
    }

    std::string out = "\x89PNG\r\n\x1A\n";
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", zlibStored(raw));
    chunk(out, "IEND", "");
    return out;
}

}  // namespace lullabrook
