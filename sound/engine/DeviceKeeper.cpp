#include "sound/engine/DeviceKeeper.h"

#include "sound/engine/AbandonedThreads.h"

#include <utility>

namespace lullabrook {

DeviceKeeper::DeviceKeeper(AudioOutput& output, MixFeed& feed, std::chrono::milliseconds shutdownWait)
    : m_output(output),
      m_feed(feed),
      m_shutdownWait(shutdownWait),
      m_policy({output.reportsLosses(), output.startGrace()}),
      m_service([this] { serviceThread(); }) {}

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
        if (!m_serviceEnded.wait_for(lock, m_shutdownWait, [this] { return m_serviceDone; })) {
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
        const auto wakeAt = manageOutput();
        lock.lock();
        const auto due = [this] { return m_quit || m_recheck; };
        if (wakeAt)
            m_wake.wait_until(lock, *wakeAt, due);
        else
            m_wake.wait(lock, due);
    }
    lock.unlock();
    // Harmless when nothing is open.
    m_output.close();
}

KeeperPolicy::Report DeviceKeeper::report() {
    KeeperPolicy::Report report;
    {
        std::lock_guard lock(m_mutex);
        report.wantSound = m_wantSound;
        report.published = m_published;
    }
    report.lost = m_policy.open() && m_output.lost();
    report.progress = m_feed.progress();
    report.rendered = m_feed.renderedGeneration();
    report.audible = m_feed.audible();
    return report;
}

// Runs without the keeper's lock but for a moment, so a slow sound server
// never holds up the user-interface thread.
std::optional<DeviceKeeper::Clock::time_point> DeviceKeeper::manageOutput() {
    using Action = KeeperPolicy::Action;
    for (;;) {
        const KeeperPolicy::Decision decision = m_policy.step(Clock::now(), report());
        switch (decision.action) {
        case Action::Wait:
            return decision.wakeAt;
        case Action::Open: {
            const bool ok = m_output.open();
            m_policy.opened(Clock::now(), ok);
            break;
        }
        case Action::Restart: {
            const bool ok = m_output.restart();
            m_policy.restarted(Clock::now(), ok);
            break;
        }
        case Action::Close:
            m_output.close();
            break;
        case Action::Notify:
            m_output.published();
            break;
        }
    }
}

}  // namespace lullabrook
