#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace lullabrook {

// Hands whole snapshots of T from one writer thread to one reader thread
// without locks: a triple buffer. The writer fills back() and publishes it;
// the reader picks up the newest published snapshot with refresh() and reads
// front() until its next refresh. Neither side ever waits for the other, and
// the reader never sees a snapshot half written. The output's render thread
// is the reader: libpulse's main-loop thread for the native stream, SDL's
// audio callback for the fallback.
template <typename T>
class SnapshotExchange {
public:
    SnapshotExchange() = default;
    SnapshotExchange(const SnapshotExchange&) = delete;
    SnapshotExchange& operator=(const SnapshotExchange&) = delete;

    // Writer side: the slot to fill. Its content is stale; write all of it.
    T& back() { return m_slots[m_back]; }

    // Writer side: makes back() the newest snapshot.
    void publish() { m_back = m_middle.exchange(m_back | kFresh, std::memory_order_acq_rel) & kIndexMask; }

    // Reader side: moves to the newest snapshot if one was published since
    // the last call. Returns whether front() changed.
    bool refresh() {
        if ((m_middle.load(std::memory_order_relaxed) & kFresh) == 0)
            return false;
        m_front = m_middle.exchange(m_front, std::memory_order_acq_rel) & kIndexMask;
        return true;
    }

    // Reader side: the snapshot picked up by the last refresh().
    [[nodiscard]] const T& front() const { return m_slots[m_front]; }

private:
    static constexpr std::uint32_t kFresh = 4;
    static constexpr std::uint32_t kIndexMask = 3;
    static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

    std::array<T, 3> m_slots{};
    std::uint32_t m_back = 0;   // writer only
    std::uint32_t m_front = 1;  // reader only
    std::atomic<std::uint32_t> m_middle{2};
};

}  // namespace lullabrook
