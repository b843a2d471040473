#include "assets/imagegen/IconWriter.h"

#include "assets/BinaryOutput.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace lullabrook {

namespace {

void put16(std::string& out, unsigned value) {
    put16LittleEndian(out, value);
}
void put32(std::string& out, unsigned value) {
    put32LittleEndian(out, value);
}

// Bytes per row of a bitmap with bitsPerRow bits, rows padded to 32 bits.
std::size_t rowBytes(int bitsPerRow) {
    return (static_cast<std::size_t>(bitsPerRow) + 31) / 32 * 4;
}

// The picture as it is stored in the file: header, palette, colour bits,
// mask, rows from the bottom up.
std::string bitmap(const PixelMap& picture) {
    const int w = picture.width();
    const int h = picture.height();
    std::vector<Rgb> palette = {Rgb{0, 0, 0}};
    const auto entry = [&](int x, int y) -> unsigned {
        if (picture.transparent(x, y)) {
            return 0;
        }
        const Rgb colour = picture.colour(x, y);
        const auto found = std::find(palette.begin(), palette.end(), colour);
        if (found != palette.end()) {
            return static_cast<unsigned>(found - palette.begin());
        }
        if (palette.size() == 16) {
            throw std::runtime_error("a picture of more than 16 colours");
        }
        palette.push_back(colour);
        return static_cast<unsigned>(palette.size() - 1);
    };
    // The index of pixel (x, y) in indices, row by row from the top.
    const auto cell = [w](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
    };
    std::vector<unsigned> indices(cell(0, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            indices[cell(x, y)] = entry(x, y);
        }
    }

    const std::size_t colourRow = rowBytes(4 * w);
    const std::size_t maskRow = rowBytes(w);
    std::string out;
    put32(out, 40);  // header size
    put32(out, static_cast<unsigned>(w));
    put32(out, static_cast<unsigned>(2 * h));  // colour bits and mask, one above the other
    put16(out, 1);                             // planes
    put16(out, 4);                             // bits per pixel
    put32(out, 0);                             // no compression
    put32(out, static_cast<unsigned>((colourRow + maskRow) * static_cast<std::size_t>(h)));
    put32(out, 0);  // pixels per metre, across and down: not given
    put32(out, 0);
    put32(out, 0);  // colours used: 0 means all 16
    put32(out, 0);  // colours important: all
    palette.resize(16, Rgb{0, 0, 0});
    for (const Rgb& colour : palette) {
        out.push_back(static_cast<char>(colour.blue));
        out.push_back(static_cast<char>(colour.green));
        out.push_back(static_cast<char>(colour.red));
        out.push_back(0);
    }
    for (int y = h - 1; y >= 0; --y) {
        std::string row(colourRow, '\0');
        for (int x = 0; x < w; ++x) {
            const unsigned index = indices[cell(x, y)];
            char& pair = row[static_cast<std::size_t>(x / 2)];
            pair = static_cast<char>(static_cast<unsigned char>(pair) | (x % 2 == 0 ? index << 4 : index));
        }
        out += row;
    }
    for (int y = h - 1; y >= 0; --y) {
        std::string row(maskRow, '\0');
        for (int x = 0; x < w; ++x) {
            if (picture.transparent(x, y)) {
                char& eight = row[static_cast<std::size_t>(x / 8)];
                eight = static_cast<char>(static_cast<unsigned char>(eight) | (0x80u >> (x % 8)));
            }
        }
        out += row;
    }
    return out;
}

// The directory and the bitmaps of an icon (type 1) or cursor (type 2). In
// a cursor the two fields that an icon uses for planes and bit count hold
// the hot spot.
std::string resourceFile(unsigned type, const std::vector<PixelMap>& pictures) {
    std::string out;
    put16(out, 0);
    put16(out, type);
    put16(out, static_cast<unsigned>(pictures.size()));
    std::vector<std::string> images;
    images.reserve(pictures.size());
    for (const auto& picture : pictures) {
        images.push_back(bitmap(picture));
    }
    std::size_t offset = 6 + 16 * pictures.size();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const PixelMap& picture = pictures[i];
        out.push_back(static_cast<char>(picture.width() & 0xFF));  // 256 is written as 0
        out.push_back(static_cast<char>(picture.height() & 0xFF));
        out.push_back(16);  // colours
        out.push_back(0);
        if (type == 2) {
            const auto hotSpot = picture.hotSpot().value_or(std::make_pair(0, 0));
            put16(out, static_cast<unsigned>(hotSpot.first));
            put16(out, static_cast<unsigned>(hotSpot.second));
        } else {
            put16(out, 1);  // planes
            put16(out, 4);  // bits per pixel
        }
        put32(out, static_cast<unsigned>(images[i].size()));
        put32(out, static_cast<unsigned>(offset));
        offset += images[i].size();
    }
    for (const auto& image : images) {
        out += image;
    }
    return out;
}

}  // namespace

std::string IconWriter::icon(const std::vector<PixelMap>& pictures) {
    return resourceFile(1, pictures);
}

std::string IconWriter::cursor(const std::vector<PixelMap>& pictures) {
    for (const PixelMap& picture : pictures) {
        if (!picture.hotSpot()) {
            throw std::runtime_error("a cursor needs a hot spot");
        }
    }
    return resourceFile(2, pictures);
}

void IconWriter::save(const std::string& path, const std::string& bytes) {
    writeFileAtomically(path, bytes);
}

}  // namespace lullabrook
