// One mixer for each user, on a private X display with a private sound
// server: a second start brings the running mixer to the front and ends
// with status 0, a start after the first was killed starts normally, and two
// starts at the same moment make one mixer between them. Both starts share
// one private runtime folder, as two starts of one user share theirs.
//
// The recordings are pure tones, so the recorded output tells how many
// times Light Rain plays: once at its default level, never twice.

#include "PulseServer.h"
#include "Subprocess.h"
#include "ToneMeter.h"
#include "VirtualDisplay.h"
#include "WavBuilder.h"
#include "WindowProbe.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <thread>

namespace lullabrook::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 22050;
constexpr std::size_t kWindow = kRate / 10;
const char* const kFileNames[] = {"Nature Waves Light.wav", "Nature Waves Heavy.wav", "Nature Rain Light.wav",
                                  "Nature rain heavy.wav",  "Nature stream.wav",      "Nature Waterfall.wav",
                                  "Nature fire.wav",        "Nature blizzard.wav",    "Nature Hurricane.wav",
                                  "Noise White.wav",        "Noise Pink.wav",         "Noise Brown.wav"};
// Channel i plays a sine of 300 + 100 i Hz at -12 dBFS; Light Rain is 2.
constexpr double kLightRainHz = 500.0;
const double kToneAmplitude = std::pow(10.0, -12.0 / 20.0);
// Light Rain's default level, -1950 hundredths of a decibel. Two mixers
// would play it twice, 3 to 6 dB louder or, out of phase, quieter.
constexpr double kDefaultLevelDb = -19.5;
constexpr double kToleranceDb = 1.0;
constexpr const char* kMainCaption = "lullabrook.example";

template <typename Condition>
bool pollUntil(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class InstanceE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!VirtualDisplay::installed())
            GTEST_SKIP() << "Xvfb is not installed";
        if (!PulseServer::installed())
            GTEST_SKIP() << "pulseaudio, pactl or parec is not installed";
        std::string pattern = (fs::temp_directory_path() / "lullabrook-instance-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        fs::create_directories(m_folder / "SoundFiles");
        fs::create_directories(runtimeFolder());
        fs::permissions(runtimeFolder(), fs::perms::owner_all, fs::perm_options::replace);
        fs::copy_file(LULLABROOK_PROGRAM, m_folder / "lullabrook");
        fs::copy_file(fs::path(LULLABROOK_APP_DIR) / "h_point.cur", m_folder / "h_point.cur");
        for (int i = 0; i < 12; ++i)
            writeFile((m_folder / "SoundFiles" / kFileNames[i]).string(),
                      monoWav16(sineWave(300.0 + 100.0 * i, kToneAmplitude, kRate, 3 * kRate)));
        m_display = std::make_unique<VirtualDisplay>();
        m_server = std::make_unique<PulseServer>();
        m_windows = std::make_unique<WindowProbe>(m_display->name());
        m_recorder = m_server->recordMonitor();
        ASSERT_TRUE(m_recorder->waitForSamples(kWindow, 10s)) << "parec records nothing";
    }

    void TearDown() override {
        for (auto& program : m_programs)
            program->stop();
        m_programs.clear();
        m_recorder.reset();
        m_windows.reset();
        m_server.reset();
        m_display.reset();
        std::error_code ignored;
        if (!m_folder.empty())
            fs::remove_all(m_folder, ignored);
    }

    fs::path runtimeFolder() const { return m_folder / "runtime"; }

    Subprocess& start() {
        const std::vector<std::string> env = withVariables(
            m_server->clientEnvironment(), {"DISPLAY=" + m_display->name(), "QT_QPA_PLATFORM=xcb",
                                            "XDG_RUNTIME_DIR=" + runtimeFolder().string()});
        m_programs.push_back(std::make_unique<Subprocess>(
            Subprocess::Options{{(m_folder / "lullabrook").string()}, env, false, false}));
        return *m_programs.back();
    }

    // Waits until three windows in a row, recorded after the call, hold Light
    // Rain at its default level; the last level measured otherwise.
    bool hearLightRainOnce(std::chrono::milliseconds timeout, double& last) {
        std::size_t cursor = m_recorder->sampleCount();
        int run = 0;
        return pollUntil(
            [&] {
                const std::vector<float> samples = m_recorder->samples(cursor);
                std::size_t used = 0;
                for (; used + kWindow <= samples.size() && run < 3; used += kWindow) {
                    last = ToneMeter::decibels(
                        ToneMeter::amplitude(samples, used, kWindow, kLightRainHz, kRate), kToneAmplitude);
                    run = std::abs(last - kDefaultLevelDb) <= kToleranceDb ? run + 1 : 0;
                }
                cursor += used;
                return run >= 3;
            },
            timeout);
    }

    // The mixer of the program with that process id, once it is on the screen.
    std::optional<TopLevelWindow> mixerOf(pid_t pid, std::chrono::milliseconds timeout) {
        std::optional<TopLevelWindow> mixer;
        pollUntil(
            [&] {
                for (const TopLevelWindow& w : m_windows->viewableWindowsOf(pid))
                    if (w.name == kMainCaption)
                        mixer = w;
                return mixer.has_value();
            },
            timeout);
        return mixer;
    }

    // Viewable top-level windows of any process other than pid.
    std::size_t windowsNotOf(pid_t pid) {
        std::size_t count = 0;
        for (const TopLevelWindow& w : m_windows->topLevelWindows())
            if (w.viewable && w.pid != pid)
                ++count;
        return count;
    }

    fs::path m_folder;
    std::unique_ptr<VirtualDisplay> m_display;
    std::unique_ptr<PulseServer> m_server;
    std::unique_ptr<WindowProbe> m_windows;
    std::unique_ptr<MonitorRecorder> m_recorder;
    std::vector<std::unique_ptr<Subprocess>> m_programs;
};

// The splash is in front of the mixer after start-up; a second start puts
// the mixer in front, with the focus, and ends with status 0 having opened
// neither a window nor a sound stream.
TEST_F(InstanceE2eTest, aSecondStartBringsTheRunningMixerToTheFrontAndEnds) {
    Subprocess& first = start();
    double level = 0;
    ASSERT_TRUE(hearLightRainOnce(20s, level)) << "Light Rain was not heard; last level " << level << " dB";
    const std::optional<TopLevelWindow> mixer = mixerOf(first.pid(), 10s);
    ASSERT_TRUE(mixer) << "the mixer is not on the screen";
    ASSERT_TRUE(pollUntil(
        [&] {
            const auto windows = m_windows->viewableWindowsOf(first.pid());
            return windows.size() == 2 && windows.back().id != mixer->id;
        },
        10s))
        << "the splash is not in front of the mixer";

    Subprocess& second = start();
    const std::optional<int> status = second.waitFor(15s);
    ASSERT_TRUE(status) << "the second start did not end";
    EXPECT_EQ(*status, 0);

    EXPECT_TRUE(pollUntil(
        [&] {
            const auto windows = m_windows->viewableWindowsOf(first.pid());
            return !windows.empty() && windows.back().id == mixer->id;
        },
        5s))
        << "the mixer did not come in front of the splash";
    EXPECT_TRUE(pollUntil([&] { return m_windows->focusedTopLevel() == mixer->id; }, 5s))
        << "the mixer does not have the focus";
    EXPECT_EQ(windowsNotOf(first.pid()), 0u) << "the second start opened a window";
    EXPECT_EQ(m_server->sinkInputs().size(), 1u) << "more than one output stream";
    EXPECT_TRUE(hearLightRainOnce(5s, level))
        << "Light Rain does not play once; last level " << level << " dB";
    EXPECT_TRUE(first.running()) << "the first instance ended";
}

// A crash leaves the socket file behind and no one holding the lock: the
// next start is the first again.
TEST_F(InstanceE2eTest, aStartAfterTheFirstWasKilledStartsNormally) {
    Subprocess& killed = start();
    double level = 0;
    ASSERT_TRUE(hearLightRainOnce(20s, level)) << "Light Rain was not heard; last level " << level << " dB";
    ASSERT_EQ(::kill(killed.pid(), SIGKILL), 0);
    ASSERT_TRUE(killed.waitFor(10s));
    ASSERT_TRUE(m_server->waitForSinkInputs(0, 10s));
    ASSERT_TRUE(fs::exists(runtimeFolder() / "lullabrook.socket")) << "nothing was left behind to test with";

    Subprocess& next = start();
    EXPECT_TRUE(hearLightRainOnce(20s, level)) << "the next start plays no Light Rain; last level " << level;
    EXPECT_TRUE(mixerOf(next.pid(), 10s)) << "the next start shows no mixer";
    EXPECT_TRUE(next.running()) << "the next start ended";
    EXPECT_EQ(m_server->sinkInputs().size(), 1u);
}

// Two starts at once: the lock lets one of them be first; the other hands
// over to it once it listens, and ends with status 0.
TEST_F(InstanceE2eTest, twoStartsAtTheSameMomentMakeOneMixer) {
    Subprocess& a = start();
    Subprocess& b = start();
    std::optional<int> status;
    Subprocess* running = nullptr;
    ASSERT_TRUE(pollUntil(
        [&] {
            if ((status = a.waitFor(0ms)))
                running = &b;
            else if ((status = b.waitFor(0ms)))
                running = &a;
            return status.has_value();
        },
        20s))
        << "neither start ended";
    EXPECT_EQ(*status, 0);
    double level = 0;
    EXPECT_TRUE(hearLightRainOnce(20s, level))
        << "Light Rain does not play once; last level " << level << " dB";
    EXPECT_TRUE(mixerOf(running->pid(), 10s)) << "the remaining start shows no mixer";
    EXPECT_TRUE(running->running()) << "both starts ended";
    EXPECT_EQ(windowsNotOf(running->pid()), 0u);
    EXPECT_EQ(m_server->sinkInputs().size(), 1u);
}

}  // namespace
}  // namespace lullabrook::testing
