#pragma once

#include "sound/engine/AudioOutput.h"
#include "sound/engine/MixFeed.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace lullabrook {

// The service thread that looks after an output for the sound engine: it
// opens the output when a committed snapshot has something to sound, closes
// it once everything has faded and stayed silent (idle: no stream and no
// wake-up), and opens it again after a loss. A loss is what the output
// reports, or an open stream whose progress (MixFeed::progress) has stood
// still for kStallTimeout: some backends never notice that their server has
// gone (SDL 2.26's PipeWire driver keeps waiting on the old connection), so
// the keeper does not rely on them to. Every call on the output is made from
// this thread, so a slow or hung sound server never holds up the
// user-interface thread.
class DeviceKeeper {
public:
    using Clock = std::chrono::steady_clock;

    // An output that has faded to silence is closed after this.
    static constexpr std::chrono::milliseconds kSilentBeforeClose{2000};
    // Wait before opening again after a loss or a failed open.
    static constexpr std::chrono::milliseconds kReopenInterval{1000};
    // How often an open output is looked at.
    static constexpr std::chrono::milliseconds kStatusInterval{1000};
    // An open stream whose progress has not moved for this long is lost. A
    // healthy stream moves many times a second (a pushing one at least
    // twice), and the check runs with the status look, so a stall is noticed
    // 1.5 to 2.5 s after it began.
    static constexpr std::chrono::milliseconds kStallTimeout{1500};
    // Longest wait for the service thread to close the output at the end.
    static constexpr std::chrono::milliseconds kShutdownWait{2000};

    // Starts the service thread. output and feed must outlive it: until
    // stop() returns true, or until the thread has run afterAbandonedEnd.
    DeviceKeeper(AudioOutput& output, MixFeed& feed);
    // Only after stop().
    ~DeviceKeeper() = default;
    DeviceKeeper(const DeviceKeeper&) = delete;
    DeviceKeeper& operator=(const DeviceKeeper&) = delete;

    // User-interface thread: the snapshot of that generation was published,
    // and whether any of its voices is to sound. Takes the keeper's lock for
    // a moment only.
    void committed(std::uint64_t generation, bool wantSound);

    // Ends the service thread, which closes the output first. A sound server
    // that has stopped answering (not gone, which the output notices) can
    // hold that close up for as long as it hangs, so this waits
    // kShutdownWait at most. True when the thread has ended; false when it
    // was left to end by itself: it then runs afterAbandonedEnd as its last
    // act, which may destroy the keeper, the output and the feed, and counts
    // among the AbandonedThreads until that is done.
    bool stop(std::function<void()> afterAbandonedEnd);

private:
    void serviceThread();
    void serviceLoop();
    std::optional<Clock::time_point> manageOutput(Clock::time_point now);
    // Whether the open stream's progress has stood still for kStallTimeout;
    // else, when it should be looked at again for that.
    bool stalled(Clock::time_point now, Clock::time_point& lookAgain);
    void closeOutput();

    AudioOutput& m_output;
    MixFeed& m_feed;

    // Shared by the user-interface and service threads, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_recheck = false;         // a commit came since the service thread last looked
    bool m_wantSound = false;       // the newest snapshot has a voice that should sound
    std::uint64_t m_published = 0;  // its generation
    bool m_quit = false;
    bool m_serviceDone = false;  // the service thread has closed the output and stopped
    bool m_abandoned = false;    // stop() gave up waiting
    std::function<void()> m_afterAbandonedEnd;
    std::condition_variable m_serviceEnded;

    // Service thread only.
    bool m_open = false;
    bool m_lost = false;           // the last output was lost rather than closed
    std::uint64_t m_notified = 0;  // the newest generation the output was told of
    Clock::time_point m_nextOpen;
    std::optional<Clock::time_point> m_silentSince;
    std::optional<Clock::time_point> m_outputWants;  // when the output asked to be called again
    std::uint64_t m_progress = 0;                    // the feed's progress when last seen to move
    Clock::time_point m_progressSince;               // when that was

    std::thread m_service;  // last: starts after everything above exists
};

}  // namespace lullabrook
