/*
 * Mixes one output block from the newest snapshot, then reports its generation, whether a voice
 * still sounds, and the frames taken.
 */
#include "sound/engine/MixFeed.h"

namespace lullabrook {

bool MixFeed::audible(const MixSnapshot& snapshot, const MixState& state) {
    for (std::size_t v = 0; v < snapshot.voices; ++v)
        if (voiceAudible(state.voices[v]))
            return true;
    return false;
}

void MixFeed::render(std::span<float> out) {
    const MixSnapshot& snapshot = newest();
    const std::size_t voices = snapshot.voices;
    renderMix(std::span(snapshot.data).first(voices), std::span(snapshot.control).first(voices), m_mix, out);
    // Tested after the mix, so a fade that ended within this block counts as silent.
    rendered(snapshot.generation, audible(snapshot, m_mix));
    advanced(out.size());
}

}  // namespace lullabrook
