#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace lullabrook {

// What the device keeper decides, without a thread, a clock or an output of
// its own: the keeper's service thread asks it what to do next with the
// time and what the output and the feed report, does that one thing, and
// asks again until the answer is to wait. So every rule runs in a test as
// a row of times and reports, in microseconds.
//
// The rules:
// - Open when a committed snapshot has something to sound and no output is
//   open; a failed open gets one restart of the output and a second open,
//   and then waits kReopenInterval before the next round.
// - Close when everything has faded and stayed silent for
//   kSilentBeforeClose (idle: no stream, no wake-up).
// - After a loss, close, restart the output (the server may have
//   restarted, and the output may hold its connection to the old one) and
//   open again, kReopenInterval after the loss and then each
//   kReopenInterval until that works.
// - A loss is what the output reports. An output that does not notice the
//   loss of its server by itself (SDL 2.26's PipeWire driver keeps waiting
//   on the old connection) is taken as lost when its progress stands still:
//   kStallTimeout after it last moved, or, for a stream that has not yet
//   started playing since its open, kStallTimeout plus the output's start
//   grace after the open. An output that reports its losses itself keeps
//   its stream however long its progress stands: a server that stopped
//   answering but kept its connection is frozen, not gone, and its stream
//   plays on when it goes on.
// - Tell the output of each new snapshot published while it is open.
class KeeperPolicy {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    // An output that has faded to silence is closed after this.
    static constexpr std::chrono::milliseconds kSilentBeforeClose{2000};
    // Wait before opening again after a loss or a failed round of opens.
    static constexpr std::chrono::milliseconds kReopenInterval{1000};
    // How often an open output is looked at (for a loss it reports).
    static constexpr std::chrono::milliseconds kStatusInterval{1000};
    // A started stream whose progress has not moved for this long is lost
    // (outputs that do not report their losses only). A healthy stream moves
    // many times a second.
    static constexpr std::chrono::milliseconds kStallTimeout{1500};

    // What the output says of itself.
    struct OutputTraits {
        // The output notices the loss of its server and its stream by
        // itself: no stall rule for it.
        bool reportsLosses = false;
        // How long a stream may take after its open to start taking audio,
        // beyond kStallTimeout: one data request plus the sink's latency.
        std::chrono::milliseconds startGrace{0};
    };

    // What the keeper sees when it asks.
    struct Report {
        bool wantSound = false;       // the newest commit has a voice that should sound
        std::uint64_t published = 0;  // that commit's generation
        bool lost = false;            // the open output reports a loss
        std::uint64_t progress = 0;   // the feed's frames taken so far
        std::uint64_t rendered = 0;   // the generation the output rendered last
        bool audible = false;         // something still sounds at the end of what it rendered
    };

    enum class Action {
        Wait,     // nothing to do until wakeAt (or the next commit, when there is none)
        Open,     // open the output; report with opened()
        Restart,  // start the output afresh; report with restarted()
        Close,    // close the output
        Notify,   // tell the open output of the new snapshot
    };
    struct Decision {
        Action action = Action::Wait;
        std::optional<TimePoint> wakeAt;  // Wait only
    };

    explicit KeeperPolicy(OutputTraits traits) : m_traits(traits) {}

    // The next thing to do at now. Every answer but Wait changes the
    // policy's state, so asking again makes progress.
    Decision step(TimePoint now, const Report& report);
    // The outcome of the Open or Restart that step() asked for.
    void opened(TimePoint now, bool ok);
    void restarted(TimePoint now, bool ok);

    bool open() const { return m_open; }

private:
    // Where a round of opening stands.
    enum class Round {
        Fresh,       // nothing tried yet
        OpenFailed,  // a first open failed; restart next
        Restarted,   // restarted; open next
    };

    Decision stepClosed(TimePoint now, const Report& report);
    Decision stepOpen(TimePoint now, const Report& report);
    // Whether the open stream's progress has stood still too long; else
    // next is lowered to when that is to be looked at again.
    bool stalled(TimePoint now, const Report& report, TimePoint& next);
    void endRound(TimePoint now);

    OutputTraits m_traits;
    bool m_open = false;
    bool m_lost = false;  // the last output was lost rather than closed: restart first
    Round m_round = Round::Fresh;
    TimePoint m_nextOpen{};
    // The open stream.
    std::uint64_t m_notified = 0;           // the newest generation the output was told of
    std::uint64_t m_openingGeneration = 0;  // the generation published when the open was asked for
    std::uint64_t m_openingProgress = 0;    // the progress before the open
    bool m_started = false;                 // its progress has moved since the open
    std::uint64_t m_progress = 0;           // the progress when last seen to move
    TimePoint m_progressSince{};            // when that was (the open, until it first moves)
    std::optional<TimePoint> m_silentSince;
};

}  // namespace lullabrook
