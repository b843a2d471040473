// The command line drives the running mixer, on a private X display with a
// window manager and a private sound server: --pause, --play and --toggle
// from a later start, which ends with status 0, are heard on the sink's
// monitor and seen in the titles' colours; --stop-after is the sleep timer,
// which fades the whole mix out and pauses it, is replaced by a new one,
// cancelled by 0 and by the user's touch during the fade; and with no mixer
// running the program starts and then carries the command out. Every start
// shares one private runtime folder, as one user's starts share theirs.
//
// The sleep timer's fade is a minute long; the running instance is started
// with the test hook that shortens it (LULLABROOK_TEST_SLEEP_FADE_MS), so
// that its whole course can be heard in a few seconds.
//
// The recordings are pure tones, one frequency per channel, so the recorded
// output tells exactly which channels sound and at what level.

#include "tests/e2e/DesktopE2eFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace lullabrook::test {
namespace {

using namespace std::chrono_literals;

// The shortened fade of these tests: 6 s for 60 dB, 10 dB a second.
constexpr const char* kShortFade = "LULLABROOK_TEST_SLEEP_FADE_MS=6000";

class CommandLineE2eTest : public DesktopE2eFixture {
protected:
    std::filesystem::path errorFile() const { return m_folder->path() / "stderr.txt"; }
    std::string errorOutput() const {
        std::ifstream in(errorFile());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The running instance, with arguments, the shortened fade and no
    // session bus (the media controls' own test has one).
    void startMixer(const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> argv{m_folder->program()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        m_started = Clock::now();
        m_program = std::make_unique<Subprocess>(Subprocess::Options{
            argv,
            withVariables(programEnvironment(m_server->clientEnvironment()),
                          {kShortFade, "DBUS_SESSION_BUS_ADDRESS=unix:path=" +
                                           (m_folder->path() / "no-bus").string()}),
            false, false, errorFile().string()});
    }

    // A later start with arguments, to its end: its status, and in its
    // output what it wrote to standard output and standard error.
    ProcessResult later(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", m_folder->program()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return Subprocess::run(argv, programEnvironment(m_server->clientEnvironment()), 20s);
    }

    // Waits for the mixer, closes the splash with a key and waits until the
    // mixer has the keyboard and Light Rain sounds at its default level.
    void toTheMixer(TopLevelWindow& mixer) {
        ASSERT_TRUE(m_listener->waitFor([](const Levels& l) { return onlyThese(l, {kLightRain}); }, 20s))
            << "Light Rain was not heard; last window: " << m_listener->last()
            << "; standard error:\n" << errorOutput();
        ASSERT_NO_FATAL_FAILURE(passTheSplash(mixer));
    }

    // What the listener hears from now on: `runLength` windows of 100 ms
    // in a row that satisfy the condition, within timeout.
    template <typename Condition>
    bool hear(Condition condition, std::chrono::milliseconds timeout = 10s, int runLength = 3) {
        m_listener->skipToNow();
        return m_listener->waitFor(condition, timeout, runLength).has_value();
    }
    static bool silence(const Levels& l) { return onlyThese(l, {}); }
    static bool lightRainAt(const Levels& l, double db) {
        for (int i = 0; i < kChannels; ++i) {
            const double level = l[static_cast<std::size_t>(i)];
            if (i == kLightRain ? std::abs(level - db) > kLevelToleranceDb : level > kSilentBelowDb)
                return false;
        }
        return true;
    }
    // Light Rain well into the fade: 10 to 30 dB below its level, still
    // heard, the rest silent.
    static bool lightRainFading(const Levels& l) {
        for (int i = 0; i < kChannels; ++i) {
            const double level = l[static_cast<std::size_t>(i)];
            if (i == kLightRain ? level > kDefaultLevelDb - 10.0 || level < kDefaultLevelDb - 30.0
                                : level > kSilentBelowDb)
                return false;
        }
        return true;
    }
};

// A later start's --pause, --play and --toggle: each ends with status 0,
// and the running mixer pauses and plays as its media controls do.
TEST_F(CommandLineE2eTest, PausePlayAndToggleDriveTheRunningMixerAndEnd) {
    startMixer();
    TopLevelWindow mixer;
    ASSERT_NO_FATAL_FAILURE(toTheMixer(mixer));
    ASSERT_TRUE(titlesShow(mixer, {kLightRain}));

    const struct {
        const char* option;
        bool plays;
    } steps[] = {{"--pause", false}, {"--pause", false}, {"--play", true},  {"--play", true},
                 {"--toggle", false}, {"--toggle", true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.option) + (step.plays ? ": plays" : ": paused"));
        const ProcessResult result = later({step.option});
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        EXPECT_TRUE(step.plays ? hear([](const Levels& l) { return lightRainAt(l, kDefaultLevelDb); })
                               : hear(silence))
            << "last window: " << m_listener->last();
        if (step.plays)
            EXPECT_TRUE(titlesShow(mixer, {kLightRain}));
        else
            EXPECT_TRUE(titlesShow(mixer, {}));
    }
    EXPECT_TRUE(m_program->running());
    EXPECT_EQ(m_server->sinkInputs().size(), 1u) << "a later start opened a stream";
}

// The sleep timer runs its length at full level, fades Light Rain out and
// pauses it as --pause does: the title no longer green, and a --play brings
// it back at the level it had before the fade.
TEST_F(CommandLineE2eTest, TheSleepTimerFadesTheMixOutAndPausesIt) {
    startMixer();
    TopLevelWindow mixer;
    ASSERT_NO_FATAL_FAILURE(toTheMixer(mixer));

    const ProcessResult result = later({"--stop-after", "5s"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_TRUE(hear([](const Levels& l) { return lightRainAt(l, kDefaultLevelDb); }, 5s, 10))
        << "Light Rain did not go on at its level for the first second; last window: " << m_listener->last();
    EXPECT_TRUE(hear(lightRainFading, 15s)) << "no fade was heard; last window: " << m_listener->last();
    EXPECT_TRUE(hear(silence, 15s)) << "the fade did not end in silence; last window: " << m_listener->last();
    EXPECT_TRUE(titlesShow(mixer, {})) << "the sleep timer did not pause the mix";

    ASSERT_EQ(later({"--play"}).exitStatus, 0);
    EXPECT_TRUE(hear([](const Levels& l) { return lightRainAt(l, kDefaultLevelDb); }))
        << "the paused mix did not come back at its level; last window: " << m_listener->last();
    EXPECT_TRUE(titlesShow(mixer, {kLightRain}));
}

// A new --stop-after replaces the old one and 0 cancels it: Light Rain
// goes on at its level past both lengths and both fades. A key on the mixer
// during a fade cancels the sleep timer, and the mix comes back at the
// levels its scroll bars show, the key's change included.
TEST_F(CommandLineE2eTest, ANewSleepTimerReplacesTheOldZeroCancelsItAndATouchDuringTheFadeBringsTheMixBack) {
    startMixer();
    TopLevelWindow mixer;
    ASSERT_NO_FATAL_FAILURE(toTheMixer(mixer));

    ASSERT_EQ(later({"--stop-after", "2s"}).exitStatus, 0);
    ASSERT_EQ(later({"--stop-after", "0"}).exitStatus, 0);
    EXPECT_TRUE(hear([](const Levels& l) { return lightRainAt(l, kDefaultLevelDb); }, 30s, 100))
        << "Light Rain did not go on for 10 s after the sleep timer was cancelled; last window: "
        << m_listener->last();

    ASSERT_EQ(later({"--stop-after", "1h"}).exitStatus, 0);
    ASSERT_EQ(later({"--stop-after", "1s"}).exitStatus, 0);
    EXPECT_TRUE(hear(lightRainFading, 15s)) << "the later, shorter timer did not fade; last window: "
                                            << m_listener->last();
    // Light Rain's scroll bar has the keyboard since start-up: one step up.
    // The fade has less than its 6 s to go; Light Rain heard at the new
    // level for 7 s shows that it was cancelled.
    m_session->typeKeys({"Right"});
    EXPECT_TRUE(hear([](const Levels& l) { return lightRainAt(l, kDefaultLevelDb + 1.5); }, 30s, 70))
        << "the mix did not come back and stay at its level after the key; last window: "
        << m_listener->last();
    EXPECT_TRUE(titlesShow(mixer, {kLightRain}));
}

// With no mixer running, the program starts and then carries the command
// out, as if the user had asked it once start-up was over.
TEST_F(CommandLineE2eTest, WithNoneRunningTheProgramStartsAndThenCarriesItOut) {
    startMixer({"--pause"});
    const std::optional<TopLevelWindow> mixer = m_session->windowOf(m_program->pid(), kMainCaption, 20s);
    ASSERT_TRUE(mixer) << "the mixer is not on the screen; standard error:\n" << errorOutput();
    EXPECT_TRUE(hear(silence, 10s, 20)) << "last window: " << m_listener->last();
    ASSERT_EQ(later({"--toggle"}).exitStatus, 0);
    EXPECT_TRUE(hear([](const Levels& l) { return lightRainAt(l, kDefaultLevelDb); }))
        << "the toggle did not bring the paused Light Rain back; last window: " << m_listener->last();
    EXPECT_TRUE(m_program->running());
}

}  // namespace
}  // namespace lullabrook::test
