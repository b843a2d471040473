#include "sound/engine/KeeperPolicy.h"

#include <algorithm>

namespace lullabrook {

KeeperPolicy::Decision KeeperPolicy::step(TimePoint now, const Report& report) {
    return m_open ? stepOpen(now, report) : stepClosed(now, report);
}

KeeperPolicy::Decision KeeperPolicy::stepClosed(TimePoint now, const Report& report) {
    if (!report.wantSound)
        return {};
    if (now < m_nextOpen)
        return {Action::Wait, m_nextOpen};
    // After a loss the sound server may have restarted, and the output may
    // still hold its connection to the old one: it starts afresh first.
    // Otherwise a failed open gets one fresh start too (the output may not
    // have started yet, for want of a sink).
    if (m_round == Round::OpenFailed || (m_round == Round::Fresh && m_lost))
        return {Action::Restart, std::nullopt};
    m_openingGeneration = report.published;
    m_openingProgress = report.progress;
    return {Action::Open, std::nullopt};
}

void KeeperPolicy::restarted(TimePoint now, bool ok) {
    if (ok)
        m_round = Round::Restarted;
    else
        endRound(now);
}

void KeeperPolicy::opened(TimePoint now, bool ok) {
    if (!ok) {
        if (m_round == Round::Fresh && !m_lost)
            m_round = Round::OpenFailed;
        else
            endRound(now);
        return;
    }
    m_open = true;
    m_lost = false;
    m_round = Round::Fresh;
    // The output renders the newest snapshot from its open on.
    m_notified = m_openingGeneration;
    m_started = false;
    m_progress = m_openingProgress;
    m_progressSince = now;
    m_silentSince.reset();
}

void KeeperPolicy::endRound(TimePoint now) {
    m_round = Round::Fresh;
    m_nextOpen = now + kReopenInterval;
}

KeeperPolicy::Decision KeeperPolicy::stepOpen(TimePoint now, const Report& report) {
    TimePoint next = now + kStatusInterval;
    if (report.lost || (!m_traits.reportsLosses && stalled(now, report, next))) {
        // The server went away, the stream died or stopped taking audio:
        // close it and try the default output again in a while.
        m_open = false;
        m_lost = true;
        m_round = Round::Fresh;
        m_nextOpen = now + kReopenInterval;
        return {Action::Close, std::nullopt};
    }
    if (report.published != m_notified) {
        m_notified = report.published;
        return {Action::Notify, std::nullopt};
    }
    const bool caughtUp = report.rendered == report.published;
    if (report.wantSound || !caughtUp || report.audible) {
        m_silentSince.reset();
        return {Action::Wait, next};
    }
    if (!m_silentSince)
        m_silentSince = now;
    if (now - *m_silentSince >= kSilentBeforeClose) {
        m_open = false;
        m_silentSince.reset();
        return {Action::Close, std::nullopt};
    }
    return {Action::Wait, std::min(*m_silentSince + kSilentBeforeClose, next)};
}

bool KeeperPolicy::stalled(TimePoint now, const Report& report, TimePoint& next) {
    if (report.progress != m_progress) {
        // The first move after the open is the stream's start: its stall
        // clock runs from there.
        m_started = true;
        m_progress = report.progress;
        m_progressSince = now;
        return false;
    }
    // Until the stream's start m_progressSince is the open, and the start's
    // grace is added.
    const TimePoint deadline = m_progressSince + kStallTimeout +
                               (m_started ? std::chrono::milliseconds::zero() : m_traits.startGrace);
    if (now >= deadline)
        return true;
    next = std::min(next, deadline);
    return false;
}

}  // namespace lullabrook
