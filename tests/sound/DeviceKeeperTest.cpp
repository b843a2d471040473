// The device keeper: its policy, one rule a row, on a simulated clock and a
// simulated output (no thread, no sleep); and the thread around it, with an
// output of the test's own that pulls blocks from the feed on a thread of
// its own as SDL's callback does, and can stop pulling without ever
// reporting a loss, as SDL 2.26's PipeWire driver does when its server goes
// away. No sound server and no sound library.

#include "sound/engine/AudioOutput.h"
#include "sound/engine/DeviceKeeper.h"
#include "sound/engine/KeeperPolicy.h"
#include "sound/engine/MixFeed.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace lullabrook::test {
namespace {

using namespace std::chrono_literals;
using Action = KeeperPolicy::Action;

// What changes at a moment of a row's timeline (ms from its start).
struct Change {
    int at = 0;
    std::optional<bool> wantSound;  // a commit that wants sound, or silence
    std::optional<bool> moving;     // the stream takes audio, or stands still
    std::optional<bool> audible;    // something still sounds at the end of what was rendered
    bool lost = false;              // the output reports that its stream was lost
};

struct Row {
    const char* rule = "";
    bool reportsLosses = false;
    std::vector<Change> timeline = {};
    int endAt = 0;                      // ms: the row ends here
    std::vector<std::string> expected = {};  // "ms action", in order
    std::deque<bool> opens = {};        // the outcomes of the opens, in order; then true
    std::deque<bool> restarts = {};     // the same for the restarts
    bool takesAudioAtOpen = false;      // the open itself takes a first block (a data request)
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.rule;
}

constexpr std::chrono::milliseconds kGrace{500};

const char* actionName(Action action) {
    switch (action) {
    case Action::Open:
        return "open";
    case Action::Restart:
        return "restart";
    case Action::Close:
        return "close";
    case Action::Notify:
        return "notify";
    case Action::Wait:
        break;
    }
    return "wait";
}

// The world around the policy, as the keeper's thread sees it, and the
// thread itself: at each commit and at each wake-up it asks the policy,
// does what it says, and waits as it says. The feed's and the output's
// reports change at their moments without waking it, as in the program.
class Simulation {
public:
    explicit Simulation(const Row& row) : m_row(row), m_policy({row.reportsLosses, kGrace}) {}

    std::vector<std::string> run() {
        const std::vector<Change>& timeline = m_row.timeline;
        std::size_t next = 0;
        int now = 0;
        for (;;) {
            for (; next < timeline.size() && timeline[next].at <= now; ++next)
                apply(timeline[next]);
            // The thread looks again at its wake-up or at the next commit,
            // whichever comes first; nothing else wakes it.
            std::optional<int> then = lookAt(now);
            for (std::size_t i = next; i < timeline.size(); ++i) {
                if (timeline[i].wantSound) {
                    if (!then || timeline[i].at < *then)
                        then = timeline[i].at;
                    break;
                }
            }
            if (!then || *then > m_row.endAt)
                return m_log;
            if (*then <= now) {
                ADD_FAILURE() << "the policy asks to be woken at " << *then << " ms at " << now << " ms";
                return m_log;
            }
            now = *then;
        }
    }

private:
    void apply(const Change& change) {
        if (change.wantSound) {
            m_wantSound = *change.wantSound;
            ++m_published;
        }
        if (change.moving)
            m_moving = *change.moving;
        if (change.audible)
            m_audible = *change.audible;
        if (change.lost)
            m_lost = true;
    }

    KeeperPolicy::Report report() {
        if (m_moving && m_policy.open())
            ++m_progress;
        return {m_wantSound, m_published, m_lost && m_policy.open(), m_progress, m_published, m_audible};
    }

    // The keeper's thread at one moment: does what the policy says until
    // it says to wait.
    std::optional<int> lookAt(int now) {
        const auto at = KeeperPolicy::TimePoint{} + std::chrono::milliseconds(now);
        for (int actions = 0; actions < 100; ++actions) {
            const KeeperPolicy::Decision decision = m_policy.step(at, report());
            if (decision.action == Action::Wait) {
                if (!decision.wakeAt)
                    return std::nullopt;
                return static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(*decision.wakeAt - KeeperPolicy::TimePoint{})
                        .count());
            }
            m_log.push_back(std::to_string(now) + " " + actionName(decision.action));
            perform(decision.action, at);
        }
        ADD_FAILURE() << "the policy never says to wait";
        return std::nullopt;
    }

    void perform(Action action, KeeperPolicy::TimePoint at) {
        if (action == Action::Open) {
            const bool ok = outcome(m_opens);
            if (ok && m_row.takesAudioAtOpen)
                ++m_progress;
            m_policy.opened(at, ok);
        } else if (action == Action::Restart) {
            const bool ok = outcome(m_restarts);
            if (ok)
                m_moving = true;  // the fresh start takes audio again
            m_policy.restarted(at, ok);
        } else if (action == Action::Close) {
            m_lost = false;  // the next stream is a new one
        }
    }

    static bool outcome(std::deque<bool>& outcomes) {
        if (outcomes.empty())
            return true;
        const bool ok = outcomes.front();
        outcomes.pop_front();
        return ok;
    }

    const Row& m_row;
    KeeperPolicy m_policy;
    std::deque<bool> m_opens = m_row.opens;
    std::deque<bool> m_restarts = m_row.restarts;
    bool m_wantSound = false;
    std::uint64_t m_published = 0;
    bool m_moving = true;
    bool m_audible = true;
    bool m_lost = false;
    std::uint64_t m_progress = 0;
    int m_spins = 0;
    std::vector<std::string> m_log;
};

// The timeline's changes.
Change commit(int at, bool wantSound) {
    Change change;
    change.at = at;
    change.wantSound = wantSound;
    return change;
}
// A commit of silence whose fade is over at once.
Change commitSilence(int at) {
    Change change = commit(at, false);
    change.audible = false;
    return change;
}
Change moving(int at, bool moves) {
    Change change;
    change.at = at;
    change.moving = moves;
    return change;
}
Change fadeEnds(int at) {
    Change change;
    change.at = at;
    change.audible = false;
    return change;
}
Change lose(int at) {
    Change change;
    change.at = at;
    change.lost = true;
    return change;
}

const Row kRows[] = {
    {.rule = "NothingOpensWhileNothingIsToSound",
     .timeline = {commitSilence(0)},
     .endAt = 10000,
     .expected = {}},
    {.rule = "ACommitThatWantsSoundOpensAtOnce", .timeline = {commit(0, true)}, .endAt = 500, .expected = {"0 open"}},
    {.rule = "AStreamThatKeepsTakingAudioStaysOpen",
     .timeline = {commit(0, true)},
     .endAt = 20000,
     .expected = {"0 open"}},
    {.rule = "ANewCommitIsToldToTheOpenOutput",
     .timeline = {commit(0, true), commit(700, true)},
     .endAt = 1000,
     .expected = {"0 open", "700 notify"}},
    {.rule = "AnOutputThatHasFadedAndStaysSilentClosesTwoSecondsLater",
     .timeline = {commit(0, true), commitSilence(1000)},
     .endAt = 10000,
     .expected = {"0 open", "1000 notify", "3000 close"}},
    {.rule = "TheIdleCloseWaitsUntilTheFadeHasEnded",
     .timeline = {commit(0, true), commit(1000, false), fadeEnds(1600)},
     .endAt = 10000,
     .expected = {"0 open", "1000 notify", "4000 close"}},
    {.rule = "ACommitThatWantsSoundAgainBeforeTheCloseKeepsTheOutput",
     .timeline = {commit(0, true), commitSilence(1000), commit(2500, true)},
     .endAt = 10000,
     .expected = {"0 open", "1000 notify", "2500 notify"}},
    {.rule = "AClosedOutputOpensAgainOnTheNextSound",
     .timeline = {commit(0, true), commitSilence(1000), commit(5000, true)},
     .endAt = 6000,
     .expected = {"0 open", "1000 notify", "3000 close", "5000 open"}},
    {.rule = "AReportedLossIsClosedAtTheNextLookAndReopenedAfterARestartASecondLater",
     .reportsLosses = true,
     .timeline = {commit(0, true), lose(1500)},
     .endAt = 4000,
     .expected = {"0 open", "2000 close", "3000 restart", "3000 open"}},
    {.rule = "AStreamThatStopsTakingAudioWithoutALossIsLostAfterTheStallTimeout",
     .timeline = {commit(0, true), moving(2200, false)},
     .endAt = 6000,
     .expected = {"0 open", "3500 close", "4500 restart", "4500 open"}},
    {.rule = "AStreamThatNeverStartsIsLostAfterTheStallTimeoutAndTheStartGrace",
     .timeline = {moving(0, false), commit(0, true)},
     .endAt = 2500,
     .expected = {"0 open", "2000 close"}},
    {.rule = "AStreamThatStartsWithinTheStartGraceIsNotAStall",
     .timeline = {moving(0, false), commit(0, true), moving(1800, true)},
     .endAt = 6000,
     .expected = {"0 open"}},
    // The faults of a frozen PulseAudio: the native stream's context stays
    // connected, its progress stands for the 10 s of the freeze; and a
    // reopened stream's first data request comes at the open, the next only
    // once the server has played a request's worth, seconds later.
    {.rule = "AnOutputThatReportsItsOwnLossesKeepsItsStreamWhileTheServerIsFrozen",
     .reportsLosses = true,
     .timeline = {commit(0, true), moving(1000, false), moving(11000, true)},
     .endAt = 15000,
     .expected = {"0 open"}},
    {.rule = "AReopenedStreamWhoseServerStartsPlayingLateIsKeptWhenItsOutputReportsLosses",
     .reportsLosses = true,
     .timeline = {moving(0, false), commit(0, true), moving(1900, true)},
     .endAt = 5000,
     .expected = {"0 open"},
     .takesAudioAtOpen = true},
    {.rule = "AFailedOpenGetsARestartAndASecondOpenThenASecondsWait",
     .timeline = {commit(0, true)},
     .endAt = 1500,
     .expected = {"0 open", "0 restart", "0 open", "1000 open"},
     .opens = {false, false}},
    {.rule = "AfterALossAFailedRestartIsTriedAgainEachSecond",
     .reportsLosses = true,
     .timeline = {commit(0, true), lose(900)},
     .endAt = 4500,
     .expected = {"0 open", "1000 close", "2000 restart", "3000 restart", "4000 restart", "4000 open"},
     .restarts = {false, false}},
    {.rule = "ALossWhileNothingIsToSoundClosesAndOpensNoMore",
     .reportsLosses = true,
     .timeline = {commit(0, true), commit(500, false), lose(900)},
     .endAt = 10000,
     .expected = {"0 open", "500 notify", "1500 close"}},
};

class KeeperPolicyRule : public ::testing::TestWithParam<Row> {};

TEST_P(KeeperPolicyRule, Holds) {
    const Row& row = GetParam();
    EXPECT_EQ(Simulation(row).run(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(, KeeperPolicyRule, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.rule); });

// Pulls a 10 ms block from the feed every 10 ms while it is open and not
// stalled; records every call the keeper makes. Its close can be held up,
// as SDL's is on a server that does not answer.
class PullingOutput final : public AudioOutput {
public:
    explicit PullingOutput(MixFeed& feed) : m_feed(feed) {}
    ~PullingOutput() override { close(); }

    bool open() override {
        record("open");
        m_running = true;
        m_pump = std::thread([this] {
            std::array<float, 220> block{};
            while (m_running) {
                if (!m_stalled)
                    m_feed.render(block);
                std::this_thread::sleep_for(10ms);
            }
        });
        return true;
    }
    void close() override {
        if (!m_pump.joinable())
            return;
        record("close");
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_holdClose; });
        }
        m_running = false;
        m_pump.join();
    }
    bool lost() override { return false; }
    bool restart() override {
        record("restart");
        m_stalled = false;
        return true;
    }
    bool reportsLosses() const override { return false; }
    std::chrono::milliseconds startGrace() const override { return 100ms; }
    const char* name() const override { return "pulling test output"; }

    // The stream stops taking audio, and nothing says so.
    void stall() { m_stalled = true; }
    // A close waits until it is let go.
    void holdClose(bool hold) {
        std::lock_guard lock(m_mutex);
        m_holdClose = hold;
        m_changed.notify_all();
    }

    // Waits until the calls recorded so far are these; false at the deadline.
    bool waitForCalls(const std::vector<std::string>& expected, std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_calls == expected; });
    }
    std::vector<std::string> calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    void record(const char* call) {
        std::lock_guard lock(m_mutex);
        m_calls.emplace_back(call);
        m_changed.notify_all();
    }

    MixFeed& m_feed;
    std::thread m_pump;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stalled{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holdClose = false;
    std::vector<std::string> m_calls;
};

// The thread does what the policy says: it opens on a commit, takes a
// stalled stream as lost, restarts and opens again, and closes at the end.
TEST(DeviceKeeper, OpensOnACommitAndReopensAStreamThatStopsTakingAudio) {
    MixFeed feed;
    PullingOutput output(feed);
    DeviceKeeper keeper(output, feed);
    keeper.committed(1, true);
    ASSERT_TRUE(output.waitForCalls({"open"}, 5s));

    output.stall();
    EXPECT_TRUE(output.waitForCalls({"open", "close", "restart", "open"}, 10s))
        << "calls after the stall: " << ::testing::PrintToString(output.calls());
    EXPECT_TRUE(keeper.stop([] {}));
    EXPECT_EQ(output.calls(), (std::vector<std::string>{"open", "close", "restart", "open", "close"}));
}

// An output whose close hangs (its server does not answer) is left to end
// by itself: stop() gives up after its wait, and the thread runs the
// abandoned end once the close returns.
TEST(DeviceKeeper, GivesUpWaitingForACloseThatHangsAndEndsByItselfLater) {
    MixFeed feed;
    PullingOutput output(feed);
    // Freed by its own thread at the end, as the sound engine is.
    auto* keeper = new DeviceKeeper(output, feed, 0ms);
    keeper->committed(1, true);
    ASSERT_TRUE(output.waitForCalls({"open"}, 5s));

    output.holdClose(true);
    std::mutex mutex;
    std::condition_variable ended;
    bool abandonedEnd = false;
    EXPECT_FALSE(keeper->stop([&, keeper] {
        delete keeper;
        std::lock_guard lock(mutex);
        abandonedEnd = true;
        ended.notify_all();
    }));
    output.holdClose(false);
    std::unique_lock lock(mutex);
    EXPECT_TRUE(ended.wait_for(lock, 10s, [&] { return abandonedEnd; }));
}

}  // namespace
}  // namespace lullabrook::test
