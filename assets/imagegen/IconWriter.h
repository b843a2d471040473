#pragma once

#include "assets/imagegen/PixelMap.h"

#include <string>
#include <vector>

namespace lullabrook {

// Writes Windows icon (.ico) and cursor (.cur) files: for each picture a
// device-independent bitmap of 16 colours at 4 bits per pixel, with the
// transparency mask (1 bit per pixel) after it. A picture may use at most
// 15 colours besides transparent and black, which share palette entry 0:
// transparent pixels are black in the colour bits and set in the mask, so
// they leave the screen unchanged.
class IconWriter {
public:
    // The bytes of an icon file holding the pictures in the given order.
    static std::string icon(const std::vector<PixelMap>& pictures);
    // The bytes of a cursor file holding the pictures in the given order,
    // each with its own hot spot.
    static std::string cursor(const std::vector<PixelMap>& pictures);
    // Writes bytes to path, or throws std::runtime_error.
    static void save(const std::string& path, const std::string& bytes);
};

}  // namespace lullabrook
