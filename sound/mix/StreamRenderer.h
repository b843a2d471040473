#pragma once

#include "sound/mix/MixRenderer.h"
#include "sound/mix/MixSnapshot.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// The mix as a long queue that can be rewritten: what a pushing output
// (the native PulseAudio stream) keeps about the audio it has handed to the
// server but the server has not played yet. Pure: no sound server, no
// clock, no thread; tests drive it offline.
//
// Positions are frames of the stream (22050 a second) counted from its
// start. The renderer renders the queue ahead through renderMix and keeps
// checkpoints of the mixer's state with the controls in effect: one at
// every multiple of kCheckpointFrames and one wherever the controls
// changed, in a ring preallocated to cover the whole queue. A change at any
// position P in the queue re-renders from the checkpoint at or before P with
// the old controls up to P, then with the new ones from P on, so that the
// rewritten queue is bit for bit what one straight render would have given
// with the controls changing at P.

namespace lullabrook {

// The stream's sample from one of the mixer's: rounded to the nearest
// 16-bit value (ties to even), clamped to the 16-bit range. The output and
// the tests' offline render share it, so that both round alike.
inline std::int16_t toStreamSample(float sample) {
    const float scaled = sample * 32768.0f;
    if (!(scaled > -32768.0f))
        return -32768;  // also a NaN, which the mixer never makes
    if (scaled >= 32767.0f)
        return 32767;
    return static_cast<std::int16_t>(std::lrint(scaled));
}

class StreamRenderer {
public:
    // Frames between two regular checkpoints: 23 ms.
    static constexpr std::uint32_t kCheckpointFrames = 512;

    // queueFrames: the most frames the queue holds between the oldest
    // position a change may still come at and the end rendered ahead. The
    // ring of checkpoints is sized for it, with room for changeRoom changes
    // within the queue besides.
    explicit StreamRenderer(std::uint32_t queueFrames, std::uint32_t changeRoom = 32);
    StreamRenderer(const StreamRenderer&) = delete;
    StreamRenderer& operator=(const StreamRenderer&) = delete;

    // Starts the queue afresh at position start, from state, under controls
    // (a stream opened again goes on with the mixer's state where the last
    // one ended). Not on the real-time path: copies a few kilobytes.
    void reset(std::uint64_t start, const MixState& state, const MixSnapshot& controls);

    // Renders out.size() frames from end() on and advances end() by as many.
    void renderAhead(std::span<std::int16_t> out);

    // The controls change at position, from end() back to the oldest
    // position still kept (oldest()); a position before that is moved up to
    // it. Everything rendered from position on is dropped: end() becomes
    // position, and the next renderAhead() renders from there with the new
    // controls. Returns the position the change took effect at.
    std::uint64_t changeAt(std::uint64_t position, const MixSnapshot& controls);

    // The server has played (or taken for good) everything before
    // position: no change will come before it, and the checkpoints that
    // only serve earlier positions are given up.
    void release(std::uint64_t position);

    // The end of the queue: the next frame renderAhead() renders.
    [[nodiscard]] std::uint64_t end() const { return m_end; }
    // The oldest position a change may still come at.
    [[nodiscard]] std::uint64_t oldest() const;
    // The controls in effect at end().
    [[nodiscard]] const MixSnapshot& controls() const { return slot(m_newest).controls; }
    // The mixer's state at end().
    [[nodiscard]] const MixState& state() const { return *m_state; }
    // The mixer's state at position (oldest() to end()), rendered from the
    // checkpoint before it into scratch space.
    void stateAt(std::uint64_t position, MixState& out);
    // Whether any voice still sounds or fades at end().
    [[nodiscard]] bool audible() const;

private:
    struct Checkpoint {
        std::uint64_t position = 0;
        MixSnapshot controls;  // in effect from position on
        MixState state;        // the mixer's state at position
    };

    Checkpoint& slot(std::size_t index) { return m_ring[index % m_ring.size()]; }
    [[nodiscard]] const Checkpoint& slot(std::size_t index) const { return m_ring[index % m_ring.size()]; }
    // The newest checkpoint at or before position (from m_oldest on).
    [[nodiscard]] std::size_t checkpointAtOrBefore(std::uint64_t position) const;
    // Appends a checkpoint at position with the state and controls given;
    // when the ring is full the oldest is given up.
    void push(std::uint64_t position, const MixState& state, const MixSnapshot& controls);
    // Renders from state at from up to to with controls, into nowhere.
    void renderSilently(const MixSnapshot& controls, MixState& state, std::uint64_t from, std::uint64_t to);

    std::unique_ptr<Checkpoint[]> m_storage;
    std::span<Checkpoint> m_ring;
    std::size_t m_oldest = 0;  // ring index (counting on past the size) of the oldest checkpoint
    std::size_t m_newest = 0;  // and of the newest
    std::uint64_t m_end = 0;
    std::unique_ptr<MixState> m_state = std::make_unique<MixState>();  // at m_end
    std::array<float, kCheckpointFrames> m_scratch{};
};

}  // namespace lullabrook
