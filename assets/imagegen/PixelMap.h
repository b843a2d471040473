#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lullabrook {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// A picture as a person draws it: a text file with one character per pixel
// and a legend that gives each character its colour.
//
//   # comment
//   size 32 32
//   hotspot 12 1            (cursors only: x from the left, y from the top)
//   colour . transparent
//   colour K 0 0 0          (red, green, blue, 0 to 255)
//   pixels
//   ....KKK.....            (height lines of width characters)
//
// Everything after '#' on a line is a comment, except in the pixel lines.
class PixelMap {
public:
    // Reads a map; a malformed one throws std::runtime_error naming the file
    // and the line.
    static PixelMap load(const std::string& path);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::optional<std::pair<int, int>>& hotSpot() const { return m_hotSpot; }

    // The same picture for a screen of factor device pixels to the pixel:
    // every pixel a factor x factor square, the hot spot at the top left of
    // its square. Throws std::runtime_error past 256 pixels a side.
    PixelMap scaled(int factor) const;

    // x from the left, y from the top.
    bool transparent(int x, int y) const { return !m_pixels[index(x, y)].has_value(); }
    Rgb colour(int x, int y) const { return m_pixels[index(x, y)].value_or(Rgb{}); }

private:
    friend class PixelMapReader;

    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
    }

    int m_width = 0;
    int m_height = 0;
    std::optional<std::pair<int, int>> m_hotSpot;
    std::vector<std::optional<Rgb>> m_pixels;
};

}  // namespace lullabrook
