/*
 * Parses the text form of a picture into a PixelMap and enlarges one by whole factors.
 * PixelMap::load hands an empty map to a PixelMapReader, which as a friend fills the private
 * fields in place. The reader works in two states: keyword lines set size, hot spot and legend
 * until "pixels" allocates the grid, and from then on each line fills one row. Size and colours
 * must therefore come before "pixels".
 */
#include "assets/imagegen/PixelMap.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace lullabrook {

// Reads a pixel map line by line: the keywords first, then the pixel lines.
// Every error names the file and the line.
class PixelMapReader {
public:
    PixelMapReader(const std::string& path, PixelMap& map) : m_path(path), m_map(map) {}

    void read(std::istream& file) {
        std::string line;
        while (std::getline(file, line)) {
            ++m_lineNumber;
            if (m_inPixels)
                readPixelLine(line);
            else
                readKeywordLine(line);
        }
        // The row count alone would accept an empty file, where row and height are both 0, so
        // m_inPixels is tested too.
        if (!m_inPixels || m_row != m_map.m_height)
            throw std::runtime_error(m_path + ": expected " + std::to_string(m_map.m_height) +
                                     " pixel lines");
        // Checked only now because a hotspot line may come before size. For a width of 32, x may
        // be 0 to 31.
        const auto& hotSpot = m_map.m_hotSpot;
        if (hotSpot && (hotSpot->first < 0 || hotSpot->first >= m_map.m_width || hotSpot->second < 0 ||
                        hotSpot->second >= m_map.m_height))
            throw std::runtime_error(m_path + ": hot spot outside the picture");
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error(m_path + ":" + std::to_string(m_lineNumber) + ": " + what);
    }

    void readPixelLine(std::string line) {
        // Must precede the length check: blank lines after the last row are allowed and would
        // otherwise fail as too short.
        if (m_row == m_map.m_height) {
            if (line.find_first_not_of(" \t\r") != std::string::npos)
                fail("more pixel lines than the height");
            return;
        }
        // getline can leave the '\r' of a CRLF ending, which would make a row of 32 count as 33.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (static_cast<int>(line.size()) != m_map.m_width)
            fail("pixel line of " + std::to_string(line.size()) + " characters, not " +
                 std::to_string(m_map.m_width));
        for (int x = 0; x < m_map.m_width; ++x) {
            const char symbol = line[static_cast<std::size_t>(x)];
            const auto found = m_legend.find(symbol);
            if (found == m_legend.end())
                fail(std::string("character '") + symbol + "' is not in the legend");
            m_map.m_pixels[m_map.index(x, m_row)] = found->second;
        }
        ++m_row;
    }

    void readKeywordLine(const std::string& line) {
        // With no '#', find gives npos and substr keeps the whole line. The cut comes before
        // parsing, so '#' cannot be a legend character.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string keyword;
        if (!(words >> keyword))
            return;
        if (keyword == "size") {
            if (!(words >> m_map.m_width >> m_map.m_height) || m_map.m_width <= 0 || m_map.m_height <= 0 ||
                m_map.m_width > 256 || m_map.m_height > 256)
                fail("size needs a width and a height from 1 to 256");
        } else if (keyword == "hotspot") {
            int x = 0;
            int y = 0;
            if (!(words >> x >> y))
                fail("hotspot needs x and y");
            m_map.m_hotSpot = std::make_pair(x, y);
        } else if (keyword == "colour") {
            readColour(words);
        } else if (keyword == "pixels") {
            // A size line that fails its checks throws, so a nonzero width means both sides are
            // valid.
            if (m_map.m_width == 0)
                fail("pixels before size");
            m_map.m_pixels.assign(
                static_cast<std::size_t>(m_map.m_width) * static_cast<std::size_t>(m_map.m_height),
                std::nullopt);
            m_inPixels = true;
        } else {
            fail("unknown keyword " + keyword);
        }
    }

    // The rest of a colour line: a character and "transparent", or its red,
    // green and blue.
    void readColour(std::istringstream& words) {
        std::string symbol;
        if (!(words >> symbol) || symbol.size() != 1)
            fail("colour needs one character and a colour");
        // Read as text, since this word is either "transparent" or the red value, which is then
        // parsed through a stream of its own.
        std::string first;
        words >> first;
        if (first == "transparent") {
            m_legend[symbol[0]] = std::nullopt;
            return;
        }
        std::istringstream numbers(first);
        int red = -1;
        int green = -1;
        int blue = -1;
        numbers >> red;
        words >> green >> blue;
        // Tested as int, before narrowing: 256 would wrap to 0 in a std::uint8_t.
        const auto inRange = [](int value) { return value >= 0 && value <= 255; };
        if (!words || !inRange(red) || !inRange(green) || !inRange(blue))
            fail("colour needs 'transparent' or red, green and blue from 0 to 255");
        m_legend[symbol[0]] = Rgb{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                  static_cast<std::uint8_t>(blue)};
    }

    const std::string& m_path;
    PixelMap& m_map;
    // An entry holding nullopt means transparent, whereas a missing entry is an error. A later
    // colour line for the same character replaces the earlier one.
    std::map<char, std::optional<Rgb>> m_legend;
    int m_lineNumber = 0;
    bool m_inPixels = false;
    // Rows finished so far, and so also the index of the next row to fill.
    int m_row = 0;
};

PixelMap PixelMap::load(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("cannot open " + path);
    }
    PixelMap map;
    // The reader keeps references to path and map, so it must not outlive them; here it is gone
    // when the statement ends.
    PixelMapReader(path, map).read(file);
    return map;
}

PixelMap PixelMap::scaled(int factor) const {
    if (factor < 1 || m_width * factor > 256 || m_height * factor > 256) {
        throw std::runtime_error("cannot scale a " + std::to_string(m_width) + " x " +
                                 std::to_string(m_height) + " picture by " + std::to_string(factor));
    }
    PixelMap map;
    map.m_width = m_width * factor;
    map.m_height = m_height * factor;
    // No new range check is needed: x <= width - 1 gives x * factor < width * factor.
    if (m_hotSpot) {
        map.m_hotSpot = std::make_pair(m_hotSpot->first * factor, m_hotSpot->second * factor);
    }
    map.m_pixels.resize(static_cast<std::size_t>(map.m_width) * static_cast<std::size_t>(map.m_height));
    for (int y = 0; y < map.m_height; ++y) {
        for (int x = 0; x < map.m_width; ++x) {
            // Integer division repeats source pixels: at factor 2, x = 6 and 7 both read column 3.
            // Each index call uses its own picture's width.
            map.m_pixels[map.index(x, y)] = m_pixels[index(x / factor, y / factor)];
        }
    }
    return map;
}

}  // namespace lullabrook
