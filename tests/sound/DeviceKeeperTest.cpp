// The device keeper with an output of the test's own, which pulls blocks
// from the feed on a thread of its own as SDL's callback does, and can stop
// pulling without ever reporting a loss, as SDL 2.26's PipeWire driver does
// when its server goes away. No sound server and no sound library.

#include "sound/engine/AudioOutput.h"
#include "sound/engine/DeviceKeeper.h"
#include "sound/engine/MixFeed.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lullabrook {
namespace {

using namespace std::chrono_literals;

// Pulls a 10 ms block from the feed every 10 ms while it is open and not
// stalled; records every call the keeper makes.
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
        m_running = false;
        m_pump.join();
    }
    bool lost() override { return false; }
    bool restart() override {
        record("restart");
        m_stalled = false;
        return true;
    }
    const char* name() const override { return "pulling test output"; }

    // The stream stops taking audio, and nothing says so.
    void stall() { m_stalled = true; }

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
    std::vector<std::string> m_calls;
};

TEST(DeviceKeeper, AStreamThatStopsTakingAudioIsReopenedThoughTheOutputNeverReportsALoss) {
    MixFeed feed;
    PullingOutput output(feed);
    DeviceKeeper keeper(output, feed);
    keeper.committed(1, true);
    ASSERT_TRUE(output.waitForCalls({"open"}, 5s));

    // A stream that keeps taking audio stays open well past the stall timeout.
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(output.calls(), std::vector<std::string>{"open"});

    output.stall();
    EXPECT_TRUE(output.waitForCalls({"open", "close", "restart", "open"}, 5s))
        << "calls after the stall: " << ::testing::PrintToString(output.calls());
    EXPECT_TRUE(keeper.stop([] {}));
}

}  // namespace
}  // namespace lullabrook
