/*
 * Parses text pixel maps into pictures and enlarges them by whole factors. Loading goes line by
 * line in two modes: keyword lines set the size, the hot spot and the legend, and after the
 * `pixels` line the text is read as rows, with no way back to keywords. An empty optional means
 * transparent in the legend and in the pixel store alike, so a legend entry is copied straight
 * into its pixel. The row count and the hot spot's place can only be judged once the whole text is
 * read, so those checks come last.
 */
#include "assets/imagegen/PixelMap.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace lullabrook {

PixelMap PixelMap::load(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("cannot open " + path);
    }
    PixelMap map;
    std::map<char, std::optional<Rgb>> legend;
    std::string line;
    int lineNumber = 0;
    bool inPixels = false;
    int row = 0;
    // Throws on every call, so the code after a failed check never runs; lineNumber is captured by
    // reference and names the line being read.
    const auto fail = [&](const std::string& what) {
        throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": " + what);
    };
    while (std::getline(file, line)) {
        ++lineNumber;
        if (inPixels) {
            // With all rows filled, only blank lines may follow; without this check a further row
            // would be written past the end of m_pixels.
            if (row == map.m_height) {
                if (line.find_first_not_of(" \t\r") != std::string::npos) {
                    fail("more pixel lines than the height");
                }
                continue;
            }
            // Lines that end in CRLF keep their '\r', which must go before the width check: a row
            // of 32 pixels would otherwise count as 33.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (static_cast<int>(line.size()) != map.m_width) {
                fail("pixel line of " + std::to_string(line.size()) + " characters, not " +
                     std::to_string(map.m_width));
            }
            for (int x = 0; x < map.m_width; ++x) {
                const auto found = legend.find(line[static_cast<std::size_t>(x)]);
                if (found == legend.end()) {
                    fail(std::string("character '") + line[static_cast<std::size_t>(x)] +
                         "' is not in the legend");
                }
                map.m_pixels[map.index(x, row)] = found->second;
            }
            ++row;
            continue;
        }
        // The cut at '#' comes before the split into words, so '#' cannot be a legend character:
        // "colour # 0 0 0" leaves just "colour" and is refused.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string keyword;
        if (!(words >> keyword)) {
            continue;
        }
        if (keyword == "size") {
            if (!(words >> map.m_width >> map.m_height) || map.m_width <= 0 || map.m_height <= 0 ||
                map.m_width > 256 || map.m_height > 256) {
                fail("size needs a width and a height from 1 to 256");
            }
        } else if (keyword == "hotspot") {
            int x = 0;
            int y = 0;
            if (!(words >> x >> y)) {
                fail("hotspot needs x and y");
            }
            // Stored unchecked, since the size line may still follow; the range is tested after
            // the loop.
            map.m_hotSpot = std::make_pair(x, y);
        } else if (keyword == "colour") {
            std::string symbol;
            if (!(words >> symbol) || symbol.size() != 1) {
                fail("colour needs one character and a colour");
            }
            std::string first;
            words >> first;
            if (first == "transparent") {
                legend[symbol[0]] = std::nullopt;
                continue;
            }
            std::istringstream numbers(first);
            int red = -1;
            int green = -1;
            int blue = -1;
            numbers >> red;
            words >> green >> blue;
            if (!words || red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 || blue > 255) {
                fail("colour needs 'transparent' or red, green and blue from 0 to 255");
            }
            legend[symbol[0]] = Rgb{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                    static_cast<std::uint8_t>(blue)};
        } else if (keyword == "pixels") {
            if (map.m_width == 0) {
                fail("pixels before size");
            }
            map.m_pixels.assign(static_cast<std::size_t>(map.m_width * map.m_height), std::nullopt);
            inPixels = true;
        } else {
            fail("unknown keyword " + keyword);
        }
    }
    // Catches both a file that ends before its last row and one without a `pixels` line.
    if (!inPixels || row != map.m_height) {
        throw std::runtime_error(path + ": expected " + std::to_string(map.m_height) + " pixel lines");
    }
    if (map.m_hotSpot && (map.m_hotSpot->first < 0 || map.m_hotSpot->first >= map.m_width ||
                          map.m_hotSpot->second < 0 || map.m_hotSpot->second >= map.m_height)) {
        throw std::runtime_error(path + ": hot spot outside the picture");
    }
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
    if (m_hotSpot) {
        map.m_hotSpot = std::make_pair(m_hotSpot->first * factor, m_hotSpot->second * factor);
    }
    map.m_pixels.resize(static_cast<std::size_t>(map.m_width * map.m_height));
    for (int y = 0; y < map.m_height; ++y) {
        for (int x = 0; x < map.m_width; ++x) {
            // Integer division repeats each source pixel: with factor 2, target columns 4 and 5
            // both read source column 2. The two index() calls use different widths, the new
            // picture's and this one's.
            map.m_pixels[map.index(x, y)] = m_pixels[index(x / factor, y / factor)];
        }
    }
    return map;
}

}  // namespace lullabrook
