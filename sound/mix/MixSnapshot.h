#pragma once

#include "sound/mix/MixRenderer.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace lullabrook {

// Most buffers one device holds, and so most voices one snapshot carries.
inline constexpr std::size_t kMaxBuffers = 64;
static_assert(kMaxBuffers <= kMaxVoices);

// What the user-interface thread hands an output's render thread at each
// commit: the recordings and the controls of every voice. generation counts
// the commits (the first is 1; 0 is the empty table before any), so a render
// thread can report back which commit it has rendered.
struct MixSnapshot {
    std::uint64_t generation = 0;
    std::uint32_t voices = 0;
    std::array<VoiceData, kMaxBuffers> data{};
    std::array<VoiceControl, kMaxBuffers> control{};
};

}  // namespace lullabrook
