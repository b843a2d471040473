#pragma once

#include "product/MixFormat.h"

#include <cstdint>
#include <vector>

namespace lullabrook {

// Sample rate of every recording once loaded, and of the mix, in hertz
// (channels/mix_format.txt).
inline constexpr int kMixRate = product::kMixRate;

// A whole recording in the mix format: 16-bit signed mono at kMixRate.
// Recordings are converted to this format once, when they are loaded, so
// the mixer only ever reads one compact format.
struct Recording {
    std::vector<std::int16_t> samples;
};

}  // namespace lullabrook
