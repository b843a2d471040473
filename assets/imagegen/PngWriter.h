#pragma once

#include "assets/imagegen/PixelMap.h"

#include <string>

namespace lullabrook {

// Encodes a picture as a PNG file, 8-bit RGBA, transparent pixels fully
// transparent: the launcher icons of the desktop's icon theme. The image
// data is deflate-coded in stored (uncompressed) blocks: the pictures are a
// few kilobytes, and no compression library is needed.
class PngWriter {
public:
    static std::string encode(const PixelMap& picture);
};

}  // namespace lullabrook
