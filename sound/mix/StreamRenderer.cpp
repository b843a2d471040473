/*
 * Renders the mix ahead of playback as 16-bit samples and can go back to an earlier position to
 * apply new controls there. A ring of checkpoints, each a position, the mixer state there and the
 * controls in force from it, makes that possible: a state between two checkpoints is found by
 * copying the earlier one and rendering forward. The live state stands at m_end, where the next
 * rendered sample goes. After a change, the samples from the returned position on have to be
 * rendered again.
 */
#include "sound/mix/StreamRenderer.h"

#include <algorithm>

namespace lullabrook {

StreamRenderer::StreamRenderer(std::uint32_t queueFrames, std::uint32_t changeRoom) {
    // One regular checkpoint per kCheckpointFrames of the queue, one more at
    // each end, and one for each change within it.
    const std::size_t capacity = queueFrames / kCheckpointFrames + 2 + std::max<std::uint32_t>(changeRoom, 1);
    m_storage = std::make_unique<Checkpoint[]>(capacity);
    m_ring = std::span(m_storage.get(), capacity);
    reset(0, MixState{}, MixSnapshot{});
}

// Leaves exactly one checkpoint, so the ring is never empty and slot(m_newest) always holds the
// controls in force.
void StreamRenderer::reset(std::uint64_t start, const MixState& state, const MixSnapshot& controls) {
    m_oldest = 0;
    m_newest = 0;
    Checkpoint& first = slot(0);
    first.position = start;
    first.controls = controls;
    first.state = state;
    *m_state = state;
    m_end = start;
}

std::uint64_t StreamRenderer::oldest() const {
    return slot(m_oldest).position;
}

bool StreamRenderer::audible() const {
    const MixSnapshot& now = controls();
    for (std::uint32_t v = 0; v < now.voices; ++v)
        if (voiceAudible(m_state->voices[v]))
            return true;
    return false;
}

// Falls back to the oldest checkpoint even when that lies after position, so callers clamp
// position to oldest() first.
std::size_t StreamRenderer::checkpointAtOrBefore(std::uint64_t position) const {
    std::size_t index = m_newest;
    while (index > m_oldest && slot(index).position > position)
        --index;
    return index;
}

void StreamRenderer::push(std::uint64_t position, const MixState& state, const MixSnapshot& controls) {
    // A full ring gives up its oldest checkpoint, which moves oldest() forward and so limits how
    // far back a change can reach.
    if (m_newest - m_oldest + 1 == m_ring.size())
        ++m_oldest;
    ++m_newest;
    Checkpoint& next = slot(m_newest);
    next.position = position;
    next.controls = controls;
    next.state = state;
}

// Only the state matters here; the samples go to m_scratch and are overwritten by the next render.
void StreamRenderer::renderSilently(const MixSnapshot& controls, MixState& state, std::uint64_t from,
                                    std::uint64_t to) {
    const auto data = std::span(controls.data).first(controls.voices);
    const auto control = std::span(controls.control).first(controls.voices);
    while (from < to) {
        const auto frames = static_cast<std::size_t>(std::min<std::uint64_t>(to - from, m_scratch.size()));
        renderMix(data, control, state, std::span(m_scratch).first(frames));
        from += frames;
    }
}

void StreamRenderer::renderAhead(std::span<std::int16_t> out) {
    while (!out.empty()) {
        // The second test avoids a duplicate when reset or changeAt has just left a checkpoint at
        // this multiple.
        if (m_end % kCheckpointFrames == 0 && slot(m_newest).position != m_end) {
            // Copied out first: when the ring is full, the new checkpoint
            // takes the oldest one's place, never the newest's.
            push(m_end, *m_state, slot(m_newest).controls);
        }
        const MixSnapshot& now = slot(m_newest).controls;
        // Blocks stop at the next multiple, so none is stepped over: 10 samples past one, at most
        // kCheckpointFrames - 10 are rendered.
        const std::uint64_t toCheckpoint = kCheckpointFrames - m_end % kCheckpointFrames;
        const auto frames = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), toCheckpoint));
        const auto block = std::span(m_scratch).first(frames);
        renderMix(std::span(now.data).first(now.voices), std::span(now.control).first(now.voices), *m_state,
                  block);
        std::transform(block.begin(), block.end(), out.begin(), toStreamSample);
        out = out.subspan(frames);
        m_end += frames;
    }
}

std::uint64_t StreamRenderer::changeAt(std::uint64_t position, const MixSnapshot& controls) {
    position = std::clamp(position, oldest(), m_end);
    const std::size_t index = checkpointAtOrBefore(position);
    Checkpoint& from = slot(index);
    *m_state = from.state;
    renderSilently(from.controls, *m_state, from.position, position);
    // Everything after the checkpoint is rendered anew.
    m_newest = index;
    // Changes repeated at one position replace the controls in place and take no further slots.
    if (from.position == position)
        from.controls = controls;
    else
        push(position, *m_state, controls);
    m_end = position;
    return position;
}

void StreamRenderer::release(std::uint64_t position) {
    // Keeps the last checkpoint at or before position, so position itself can still be reached.
    while (m_oldest < m_newest && slot(m_oldest + 1).position <= position)
        ++m_oldest;
}

void StreamRenderer::stateAt(std::uint64_t position, MixState& out) {
    position = std::clamp(position, oldest(), m_end);
    const Checkpoint& from = slot(checkpointAtOrBefore(position));
    out = from.state;
    renderSilently(from.controls, out, from.position, position);
}

}  // namespace lullabrook
