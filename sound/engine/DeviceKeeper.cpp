#include "sound/engine/DeviceKeeper.h"

#include "sound/engine/AbandonedThreads.h"

#include <algorithm>
#include <utility>

namespace lullabrook {

DeviceKeeper::DeviceKeeper(AudioOutput& output, MixFeed& feed)
    : m_output(output), m_feed(feed), m_service([this] { serviceThread(); }) {}

void DeviceKeeper::committed(std::uint64_t generation, bool wantSound) {
    std::lock_guard lock(m_mutex);
    m_published = generation;
    m_wantSound = wantSound;
    m_recheck = true;
    m_wake.notify_all();
}

bool DeviceKeeper::stop(std::function<void()> afterAbandonedEnd) {
    {
        std::unique_lock lock(m_mutex);
        m_quit = true;
        m_wake.notify_all();
        if (!m_serviceEnded.wait_for(lock, kShutdownWait, [this] { return m_serviceDone; })) {
            // Detached under the lock: the thread cannot run afterAbandonedEnd
            // (and free this keeper with it) before this returns. Counted
            // before this returns, so the end of main() sees it.
            AbandonedThreads::add();
            m_abandoned = true;
            m_afterAbandonedEnd = std::move(afterAbandonedEnd);
            m_service.detach();
            return false;
        }
    }
    m_service.join();
    return true;
}

void DeviceKeeper::serviceThread() {
    serviceLoop();
    std::function<void()> afterEnd;
    {
        std::lock_guard lock(m_mutex);
        m_serviceDone = true;
        if (m_abandoned)
            afterEnd = std::move(m_afterAbandonedEnd);
        m_serviceEnded.notify_all();
    }
    // Nothing of the keeper is touched after this: afterEnd may free it.
    if (afterEnd) {
        afterEnd();
        AbandonedThreads::remove();
    }
}

// Looks after the output whenever a commit asks it to, and whenever the
// output wants looking at again.
void DeviceKeeper::serviceLoop() {
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        m_recheck = false;
        lock.unlock();
        const auto wakeAt = manageOutput(Clock::now());
        lock.lock();
        const auto due = [this] { return m_quit || m_recheck; };
        if (wakeAt)
            m_wake.wait_until(lock, *wakeAt, due);
        else
            m_wake.wait(lock, due);
    }
    lock.unlock();
    closeOutput();
}

// Opens, checks and closes the output; returns when it wants to look again.
// Runs without the keeper's lock but for a moment, so a slow sound server
// never holds up the user-interface thread.
std::optional<DeviceKeeper::Clock::time_point> DeviceKeeper::manageOutput(Clock::time_point now) {
    bool wantSound = false;
    std::uint64_t published = 0;
    {
        std::lock_guard lock(m_mutex);
        wantSound = m_wantSound;
        published = m_published;
    }
    if (!m_open) {
        if (!wantSound)
            return std::nullopt;
        if (now < m_nextOpen)
            return m_nextOpen;
        // After a loss the sound server may have restarted, and the output
        // may still hold its connection to the old one: it starts afresh
        // first. Otherwise a failed open gets one fresh start too (the output
        // may not have started yet, for want of a sink).
        bool opened = !m_lost && m_output.open();
        if (!opened)
            opened = m_output.restart() && m_output.open();
        if (!opened) {
            m_nextOpen = now + kReopenInterval;
            return m_nextOpen;
        }
        m_open = true;
        m_lost = false;
        m_notified = published;
        m_outputWants.reset();
        m_silentSince.reset();
        m_progress = m_feed.progress();
        m_progressSince = now;
        return now + kStatusInterval;
    }
    auto next = now + kStatusInterval;
    if (m_output.lost() || stalled(now, next)) {
        // The server went away, the stream died or stopped taking audio:
        // close it and try the default output again in a while.
        closeOutput();
        m_lost = true;
        m_nextOpen = now + kReopenInterval;
        return wantSound ? std::optional(m_nextOpen) : std::nullopt;
    }
    if (published != m_notified || (m_outputWants && now >= *m_outputWants)) {
        m_notified = published;
        m_outputWants = m_output.published(now);
    }
    if (m_outputWants)
        next = std::min(next, *m_outputWants);
    const bool caughtUp = m_feed.renderedGeneration() == published;
    if (!wantSound && caughtUp && !m_feed.audible()) {
        if (!m_silentSince)
            m_silentSince = now;
        if (now - *m_silentSince >= kSilentBeforeClose) {
            closeOutput();
            return std::nullopt;
        }
        return std::min(*m_silentSince + kSilentBeforeClose, next);
    }
    m_silentSince.reset();
    return next;
}

bool DeviceKeeper::stalled(Clock::time_point now, Clock::time_point& lookAgain) {
    const std::uint64_t progress = m_feed.progress();
    if (progress != m_progress) {
        m_progress = progress;
        m_progressSince = now;
        return false;
    }
    if (now - m_progressSince >= kStallTimeout)
        return true;
    lookAgain = std::min(lookAgain, m_progressSince + kStallTimeout);
    return false;
}

void DeviceKeeper::closeOutput() {
    if (!m_open)
        return;
    m_output.close();
    m_open = false;
    m_silentSince.reset();
    m_outputWants.reset();
}

}  // namespace lullabrook
