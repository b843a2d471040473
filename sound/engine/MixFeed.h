#pragma once

#include "sound/mix/MixRenderer.h"
#include "sound/mix/MixSnapshot.h"
#include "sound/engine/SnapshotExchange.h"

#include <atomic>
#include <cstdint>
#include <span>

namespace lullabrook {

// What the sound engine hands an output, and what the output tells the
// engine back. Three threads meet here, and none of them ever waits for
// another:
// - the user-interface thread fills the next snapshot and publishes it
//   (next(), publish());
// - the output's render thread (SDL's audio thread, a sound library's
//   thread) reads the newest snapshot, renders it from the mixer state kept
//   here, and reports what it rendered and how far the server or device has
//   taken audio; a pull output does all of that in one render() call a block;
// - the device keeper's service thread reads those reports to decide when
//   the output may close and whether its stream has stalled.
// The mixer state belongs to the render thread while an output is open and
// to whoever opens the next one after a close, so the play positions carry
// on across a close and a reopen and never jump back.
class MixFeed {
public:
    MixFeed() = default;
    MixFeed(const MixFeed&) = delete;
    MixFeed& operator=(const MixFeed&) = delete;

    // User-interface thread: the snapshot to fill (stale: write all of it),
    // then make it the newest.
    MixSnapshot& next() { return m_exchange.back(); }
    void publish() { m_exchange.publish(); }

    // Render thread: the newest published snapshot; it stays valid, and the
    // same, until the next call.
    const MixSnapshot& newest() {
        m_exchange.refresh();
        return m_exchange.front();
    }
    // Render thread: the mixer's state, carried from block to block and
    // from one open of an output to the next.
    MixState& state() { return m_mix; }
    // Render thread: the snapshot of that generation has been rendered, and
    // whether any voice was still sounding or fading at its end.
    void rendered(std::uint64_t generation, bool audible) {
        m_audible.store(audible, std::memory_order_relaxed);
        m_renderedGeneration.store(generation, std::memory_order_release);
    }
    // Render thread: the server or device has taken that many more frames.
    void advanced(std::uint64_t frames) { m_progress.fetch_add(frames, std::memory_order_relaxed); }

    // Render thread of a pull output: fills out with the next samples of the
    // newest snapshot's mix and reports it all (rendered and advanced by
    // out.size() frames). No lock, no allocation, no I/O.
    void render(std::span<float> out);

    // Whether the voices of a snapshot's state are sounding or fading.
    static bool audible(const MixSnapshot& snapshot, const MixState& state);

    // Keeper's service thread: the reports above.
    [[nodiscard]] std::uint64_t renderedGeneration() const {
        return m_renderedGeneration.load(std::memory_order_acquire);
    }
    [[nodiscard]] bool audible() const { return m_audible.load(std::memory_order_relaxed); }
    // Frames the server or device has taken since the feed was made; it only
    // grows, and stands still while a stream has stalled.
    [[nodiscard]] std::uint64_t progress() const { return m_progress.load(std::memory_order_relaxed); }

private:
    SnapshotExchange<MixSnapshot> m_exchange;
    MixState m_mix{};
    std::atomic<std::uint64_t> m_renderedGeneration{0};
    std::atomic<bool> m_audible{false};
    std::atomic<std::uint64_t> m_progress{0};
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
};

}  // namespace lullabrook
