#pragma once

#include <cstdint>

namespace lullabrook {

// A colour as the windows keep it: 0x00BBGGRR (red in the lowest byte), or
// a system colour (high bit set, index in the low byte) that is resolved
// against the current palette when it is drawn.
using Color = std::uint32_t;

constexpr Color rgb(int red, int green, int blue) {
    return static_cast<Color>(red & 0xFF) | (static_cast<Color>(green & 0xFF) << 8) |
           (static_cast<Color>(blue & 0xFF) << 16);
}

namespace SystemColor {
inline constexpr Color WindowText = 0x80000008;
inline constexpr Color ButtonFace = 0x8000000F;  // the default back colour of labels
inline constexpr Color ButtonText = 0x80000012;
}  // namespace SystemColor

constexpr bool isSystemColor(Color color) {
    return (color & 0x80000000u) != 0;
}

}  // namespace lullabrook
