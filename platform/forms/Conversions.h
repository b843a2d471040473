#pragma once

#include <cstdint>

namespace lullabrook {

// Conversion of a double-precision result to a 16-bit integer: the nearest
// integer, halves to the even neighbour. A result outside -32768..32767
// (or not a number) raises run-time error 6, Overflow.
std::int16_t toInt16(double value);

// 16-bit signed arithmetic, as the channel strips need it; a result out of
// range raises error 6, Overflow.
std::int16_t sub16(std::int16_t a, std::int16_t b);
std::int16_t mul16(std::int16_t a, std::int16_t b);

// Window designs are measured in twips: 1440 to the inch, 15 to the logical
// pixel at 96 dpi. Qt's device-pixel ratio scales logical pixels on dense
// screens, so nothing else is needed here.
inline constexpr int kTwipsPerPixel = 15;
constexpr int twipsToPixels(int twips) {
    return (twips >= 0 ? twips + kTwipsPerPixel / 2 : twips - kTwipsPerPixel / 2) / kTwipsPerPixel;
}

}  // namespace lullabrook
