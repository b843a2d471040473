#pragma once

#include <cstdint>

namespace lullabrook {

// A voice's volume in hundredths of a decibel, as the program sets it and
// the mixer reads it: kVolumeMin (-100 dB, silence) to kVolumeMax (full
// level). The gain is 10^(volume / 2000).
inline constexpr std::int32_t kVolumeMin = -10000;
inline constexpr std::int32_t kVolumeMax = 0;

}  // namespace lullabrook
