#pragma once

#include "sound/engine/AudioOutput.h"
#include "sound/engine/KeeperPolicy.h"
#include "sound/engine/MixFeed.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace lullabrook {

// The service thread that looks after an output for the sound engine, a
// thin wrapper around the KeeperPolicy, which holds every rule: when to
// open, close, restart and tell the output of a new snapshot. The thread
// asks the policy with the time and what the output and the feed report,
// does what it says, and sleeps until the policy's wake-up or the next
// commit. Every call on the output is made from this thread, so a slow or
// hung sound server never holds up the user-interface thread.
class DeviceKeeper {
public:
    using Clock = std::chrono::steady_clock;

    // Longest wait for the service thread to close the output at the end.
    static constexpr std::chrono::milliseconds kShutdownWait{2000};

    // Starts the service thread. output and feed must outlive it: until
    // stop() returns true, or until the thread has run afterAbandonedEnd.
    // shutdownWait is how long stop() waits (tests shorten it).
    DeviceKeeper(AudioOutput& output, MixFeed& feed, std::chrono::milliseconds shutdownWait = kShutdownWait);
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
    // shutdownWait at most. True when the thread has ended; false when it
    // was left to end by itself: it then runs afterAbandonedEnd as its last
    // act, which may destroy the keeper, the output and the feed, and counts
    // among the AbandonedThreads until that is done.
    bool stop(std::function<void()> afterAbandonedEnd);

private:
    void serviceThread();
    void serviceLoop();
    // Does what the policy says until it says to wait; returns when to look
    // again, or nothing (until the next commit).
    std::optional<Clock::time_point> manageOutput();
    KeeperPolicy::Report report();

    AudioOutput& m_output;
    MixFeed& m_feed;
    const std::chrono::milliseconds m_shutdownWait;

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
    KeeperPolicy m_policy;

    std::thread m_service;  // last: starts after everything above exists
};

}  // namespace lullabrook
