// The real sound layer through a real sound server: recordings played by
// the sound layer's output into a private null sink, whose monitor the test
// records and measures; and the program's channel buffers driven through the
// forms runtime's error boundary, as a handler drives them. Every case runs
// on the program's own choice of output, the native stream, on PulseAudio
// and on PipeWire (through its pulse server, as the desktops that run
// PipeWire serve PulseAudio's clients), and on the SDL2 fallback forced with
// SDL_AUDIODRIVER: its PulseAudio driver on both servers and its PipeWire
// driver.

#include "channels/ChannelBuffers.h"
#include "platform/RuntimeError.h"
#include "platform/forms/Runtime.h"
#include "sound/BackendChoice.h"
#include "sound/mix/Recording.h"
#include "tests/support/SeamFakes.h"
#include "tests/support/SoundServer.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <numbers>
#include <optional>
#include <ostream>
#include <string_view>
#include <thread>
#include <utility>

namespace lullabrook::test {
namespace {

using namespace std::chrono_literals;
using test::MonitorRecorder;
using test::SoundServer;
using test::SoundServerKind;

constexpr double kToneA = 441.0;        // period 50 samples
constexpr double kToneB = 1102.5;       // period 20 samples; its file is 1100 periods long
constexpr std::size_t kWindow = 11000;  // 0.5 s: whole periods of both tones

double toDb(double amplitude) {
    return 20 * std::log10(std::max(amplitude, 1e-12));
}

// A level for a failure message: one decimal.
std::string decibels(double amplitude) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", toDb(amplitude));
    return text;
}

// Amplitude and phase of one frequency in x (a least-squares fit over whole
// periods), and x with the fitted sines taken out.
struct Fit {
    double amplitudeA = 0;
    double amplitudeB = 0;
    double residualRms = 0;
};

Fit fitTones(const std::vector<float>& x) {
    Fit fit;
    std::vector<double> residual(x.begin(), x.end());
    for (double f : {kToneA, kToneB}) {
        double c = 0, s = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double w = 2 * std::numbers::pi * f * double(i) / kMixRate;
            c += x[i] * std::cos(w);
            s += x[i] * std::sin(w);
        }
        c *= 2.0 / double(x.size());
        s *= 2.0 / double(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double w = 2 * std::numbers::pi * f * double(i) / kMixRate;
            residual[i] -= c * std::cos(w) + s * std::sin(w);
        }
        (f == kToneA ? fit.amplitudeA : fit.amplitudeB) = std::hypot(c, s);
    }
    double sum = 0;
    for (double r : residual)
        sum += r * r;
    fit.residualRms = std::sqrt(sum / double(residual.size()));
    return fit;
}

double peak(const std::vector<float>& x) {
    double p = 0;
    for (float s : x)
        p = std::max(p, double(std::abs(s)));
    return p;
}

// Waits until a piece of the monitor (20 ms, from what it had recorded
// when called) peaks above level; false when none has within bound. Not
// by the count of samples recorded: PulseAudio's null sink renders the
// time it was stopped at once when it goes on, so the monitor's first
// seconds after a freeze come in a burst.
bool heardWithin(MonitorRecorder& monitor, double level, std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (std::size_t from = monitor.sampleCount(); std::chrono::steady_clock::now() < deadline;) {
        // The whole bound is the monitor's too: a server that has just gone
        // on again after a freeze, on a loaded machine, may hand the monitor
        // nothing for seconds before its graph runs again.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!monitor.waitForSamples(from + 441, std::max(left, std::chrono::milliseconds(1))))
            return false;
        if (peak(monitor.samples(from)) > level)
            return true;
        from = monitor.sampleCount();
    }
    return false;
}

// The output under test: the one the program chooses, the native stream
// wherever a pulse server answers, SDL2 when SDL_AUDIODRIVER asks for it.
std::shared_ptr<SoundSystem> createOutput() {
    return createSoundSystem();
}

// Where the output plays: a server, and the SDL driver it is reached through
// (nullptr: none, the native stream; "pulseaudio": SDL's PulseAudio driver,
// which on PipeWire talks to the pulse server, the fallback settings;
// "pipewire": SDL's own PipeWire driver, which SDL falls back on where no
// pulse server runs).
struct Setting {
    const char* name;
    SoundServerKind server;
    const char* sdlDriver;
};
constexpr Setting kSettings[] = {
    {"PulseAudio", SoundServerKind::PulseAudio, nullptr},
    {"PipeWire", SoundServerKind::PipeWire, nullptr},
    {"PulseAudioThroughSdl", SoundServerKind::PulseAudio, "pulseaudio"},
    {"PipeWireThroughSdl", SoundServerKind::PipeWire, "pulseaudio"},
    {"PipeWireThroughSdlsPipeWireDriver", SoundServerKind::PipeWire, "pipewire"},
};

std::string settingName(const ::testing::TestParamInfo<Setting>& info) {
    return info.param.name;
}

// How gtest (and so ctest's list of tests) shows a setting.
void PrintTo(const Setting& setting, std::ostream* out) {
    *out << setting.name;
}

// Prepares the running case for its setting: SDL is pointed at its driver,
// or away from SDL for the native stream (restored when the guard goes).
class SettingGuard {
public:
    explicit SettingGuard(const Setting& setting) {
        if (const char* driver = std::getenv("SDL_AUDIODRIVER"))
            m_previous = driver;
        if (setting.sdlDriver)
            ::setenv("SDL_AUDIODRIVER", setting.sdlDriver, 1);
        else
            ::unsetenv("SDL_AUDIODRIVER");
    }
    ~SettingGuard() {
        if (m_previous)
            ::setenv("SDL_AUDIODRIVER", m_previous->c_str(), 1);
        else
            ::unsetenv("SDL_AUDIODRIVER");
    }
    SettingGuard(const SettingGuard&) = delete;
    SettingGuard& operator=(const SettingGuard&) = delete;

private:
    std::optional<std::string> m_previous;
};

// Why the running case does not run in the setting (its server is not
// installed), or "" when it does.
std::string whyNotRun(const Setting& setting) {
    if (!SoundServer::installed(setting.server))
        return std::string(test::soundServerName(setting.server)) + ", pactl or parec is not installed";
    return "";
}

class SoundDeviceE2e : public ::testing::TestWithParam<Setting> {
protected:
    void SetUp() override {
        if (const std::string why = whyNotRun(GetParam()); !why.empty())
            GTEST_SKIP() << why;
        m_driver = std::make_unique<SettingGuard>(GetParam());
        m_server = SoundServer::start(GetParam().server);
        m_server->exportToThisProcess();
        char pattern[] = "/tmp/lullabrook-e2e-XXXXXX";
        m_folder = ::mkdtemp(pattern);
        test::writeFile(m_folder + "/a.wav",
                        test::monoWav16(test::sineWave(kToneA, 0.5, kMixRate, kMixRate)));
        test::writeFile(m_folder + "/b.wav", test::monoWav16(test::sineWave(kToneB, 0.25, kMixRate, 22000)));
    }
    void TearDown() override {
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }

    // The default output's device, at the cooperative level the program uses.
    static std::shared_ptr<SoundDevice> openDevice(SoundSystem& system) {
        auto device = system.createSoundDevice("");
        device->setCooperativeLevel(0x1234, kCooperativeNormal);
        return device;
    }

    std::shared_ptr<SoundBuffer> load(SoundDevice& device, const std::string& name) {
        BufferDescription description{0x80E2, 0};
        WaveFormat format{};
        auto buffer = device.createSoundBufferFromFile(m_folder + "/" + name, description, format);
        EXPECT_EQ(format.samplesPerSec, 22050u);
        EXPECT_EQ(format.bitsPerSample, 16);
        EXPECT_EQ(format.channels, 1);
        return buffer;
    }

    // Tone A playing alone at `volume` through a new device of the setting's
    // output, committed, once the server has its stream.
    struct Playing {
        std::shared_ptr<SoundSystem> system;
        std::shared_ptr<SoundDevice> device;
        std::shared_ptr<SoundBuffer> a;
    };
    void playToneA(std::int32_t volume, Playing& playing) {
        playing.system = createOutput();
        playing.device = openDevice(*playing.system);
        playing.a = load(*playing.device, "a.wav");
        playing.a->play(kPlayLooping);
        playing.a->setVolume(volume);
        playing.device->commit();
        ASSERT_TRUE(m_server->waitForSinkInputs(1, 5s));
    }

    // The end of the sound layer as the program's, on a thread of its own so
    // that the test can wait for it with a limit: the tone stops, then the
    // buffer, the device and the system go in that order.
    static std::future<void> endAsync(Playing& playing) {
        return std::async(std::launch::async, [&playing] {
            playing.a->stop();
            playing.device->commit();
            playing.a.reset();
            playing.device.reset();
            playing.system.reset();
        });
    }

    // Waits until the monitor has carried the expected tone amplitudes for a
    // whole window (the stream's latency is not known exactly), and returns
    // the fit of the window after that one, which a change in progress can no
    // longer reach.
    Fit settledFit(MonitorRecorder& monitor, double expectA, double expectB) {
        auto near = [](double got, double want) {
            return want == 0 ? got < 1e-4 : std::abs(toDb(got) - toDb(want)) < 0.5;
        };
        bool previousMatched = false;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::size_t start = monitor.sampleCount();
            EXPECT_TRUE(monitor.waitForSamples(start + kWindow, 5s));
            std::vector<float> window = monitor.samples(start);
            window.resize(kWindow);
            const Fit fit = fitTones(window);
            if (previousMatched)
                return fit;
            previousMatched = near(fit.amplitudeA, expectA) && near(fit.amplitudeB, expectB);
        }
        ADD_FAILURE() << "the monitor never carried the expected levels";
        return {};
    }

    // Waits until the monitor is silent (the fade-out has passed the
    // stream's latency) and stays so for a whole window.
    static void waitForSilence(MonitorRecorder& monitor) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        for (;;) {
            const std::size_t start = monitor.sampleCount();
            ASSERT_TRUE(monitor.waitForSamples(start + 2205, 5s));
            if (peak(monitor.samples(start)) < 1e-4)  // -80 dBFS
                break;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "still sounding after stop";
        }
        const std::size_t quietFrom = monitor.sampleCount();
        ASSERT_TRUE(monitor.waitForSamples(quietFrom + kWindow, 5s));
        EXPECT_LT(peak(monitor.samples(quietFrom)), 1e-4);
    }

    std::unique_ptr<SettingGuard> m_driver;
    std::unique_ptr<SoundServer> m_server;
    std::string m_folder;
};

TEST_P(SoundDeviceE2e, PlaysEachRecordingAtItsGainThenSilenceAndClosesTheStreamWhenIdle) {
    auto system = createOutput();
    EXPECT_GE(system->deviceCount(), 1);
    auto device = openDevice(*system);
    auto a = load(*device, "a.wav");
    auto b = load(*device, "b.wav");
    ASSERT_TRUE(m_server->waitForSinkInputs(0, 5s)) << "no stream while nothing plays";
    auto monitor = m_server->recordMonitor();

    a->play(kPlayLooping);
    a->setVolume(-600);
    device->commit();
    Fit fit = settledFit(*monitor, 0.5 * std::pow(10, -0.3), 0);
    EXPECT_NEAR(toDb(fit.amplitudeA), toDb(0.5) - 6.0, 0.5);
    EXPECT_LT(toDb(fit.residualRms), toDb(fit.amplitudeA) - 40)
        << "the output is the recording, nothing else";
    // Play and set volume, committed together, reach the mixer together: not
    // a single block sounded at full level before the volume applied.
    EXPECT_LT(peak(monitor->samples()), 0.5 * std::pow(10, -0.3) * 1.001);
    EXPECT_EQ(m_server->sinkInputs().size(), 1u);
    // The backend the setting asks for: the native stream sends 16-bit
    // samples, SDL's drivers floats.
    const std::string stream = m_server->pactl({"list", "sink-inputs"}).output;
    EXPECT_NE(stream.find(GetParam().sdlDriver ? "float32le 1ch 22050Hz" : "s16le 1ch 22050Hz"),
              std::string::npos)
        << stream;

    b->play(kPlayLooping);
    b->setVolume(-1200);
    a->play(kPlayLooping);  // again, as at every volume step: no restart, no error
    a->setVolume(-150);
    device->commit();
    fit = settledFit(*monitor, 0.5 * std::pow(10, -0.075), 0.25 * std::pow(10, -0.6));
    EXPECT_NEAR(toDb(fit.amplitudeA), toDb(0.5) - 1.5, 0.5);
    EXPECT_NEAR(toDb(fit.amplitudeB), toDb(0.25) - 12.0, 0.5);
    EXPECT_LT(toDb(fit.residualRms), toDb(fit.amplitudeB) - 40);

    for (auto* buffer : {a.get(), b.get()}) {
        buffer->stop();
        buffer->setCurrentPosition(0);
    }
    device->commit();
    ASSERT_NO_FATAL_FAILURE(waitForSilence(*monitor));
    EXPECT_TRUE(m_server->waitForSinkInputs(0, 10s)) << "the device stays open while nothing plays";
}

TEST_P(SoundDeviceE2e, AServerThatDisappearsNeitherEndsNorHangsTheProgramAndSoundReturnsWithIt) {
    Playing playing;
    ASSERT_NO_FATAL_FAILURE(playToneA(0, playing));
    auto& [system, device, a] = playing;
    m_server->stop();

    // Every operation still returns at once, and the layer shuts down.
    auto finished = std::async(std::launch::async, [&] {
        for (int i = 0; i < 50; ++i) {
            a->setVolume(-150 * (i % 20));
            a->play(kPlayLooping);
            device->commit();
            std::this_thread::sleep_for(20ms);
        }
    });
    ASSERT_EQ(finished.wait_for(30s), std::future_status::ready)
        << "the sound layer hung after losing its server";

    // The server comes back on the same socket: the stream returns by itself.
    m_server->restart();
    auto monitor = m_server->recordMonitor();
    a->setVolume(-600);
    device->commit();
    const Fit fit = settledFit(*monitor, 0.5 * std::pow(10, -0.3), 0);
    EXPECT_NEAR(toDb(fit.amplitudeA), toDb(0.5) - 6.0, 0.5);

    m_server->stop();
    auto shutDown = endAsync(playing);
    ASSERT_EQ(shutDown.wait_for(30s), std::future_status::ready) << "the sound layer hung at shut-down";
}

// The sound server restarts without any output, and gets one a while later:
// the layer neither crashes nor hangs while there is none, and the sound
// comes back with the output.
TEST_P(SoundDeviceE2e, AServerThatComesBackWithoutAnOutputIsWaitedForUntilItHasOne) {
    Playing playing;
    ASSERT_NO_FATAL_FAILURE(playToneA(-600, playing));
    auto& [system, device, a] = playing;

    m_server->restart(false);
    // Long enough for the layer to notice the loss and try the default
    // output again a few times; every operation returns at once meanwhile.
    auto finished = std::async(std::launch::async, [&] {
        for (int i = 0; i < 30; ++i) {
            a->play(kPlayLooping);
            a->setVolume(-600);
            device->commit();
            std::this_thread::sleep_for(100ms);
        }
    });
    ASSERT_EQ(finished.wait_for(30s), std::future_status::ready) << "the sound layer hung without an output";

    m_server->addSink();
    auto monitor = m_server->recordMonitor();
    const Fit fit = settledFit(*monitor, 0.5 * std::pow(10, -0.3), 0);
    EXPECT_NEAR(toDb(fit.amplitudeA), toDb(0.5) - 6.0, 0.5);
}

// A handler that starts a channel at the quietest step (play looping, then
// set volume -2850) and is held up between the two calls, for 2 ms or for
// 100 ms: whenever the layer hands the play over, the volume comes with it,
// so the channel is never heard louder than that step. The first channel
// starts on a closed device, the second on one that is open; both are new
// buffers that have never had a volume.
TEST_P(SoundDeviceE2e, AHandlerHeldUpBetweenPlayAndVolumeNeverSoundsLouderThanTheVolume) {
    test::FakeMessageBox messageBox;
    test::FakeProgramEnd programEnd;
    test::FakeShell shell;
    Runtime runtime(messageBox, programEnd, shell, m_folder);
    ChannelBuffers buffers([] { return createOutput(); });
    // As the program wires them: the channels' changes are committed when
    // the outermost handler returns.
    const int hook = runtime.addOutermostReturnHook([&] { buffers.commit(); });
    runtime.boundary([&] {
        ASSERT_TRUE(buffers.openDevice());
        buffers.setCooperativeLevel(0x1234, kCooperativeNormal);
        buffers.describeBuffers();
        buffers.load(0, m_folder + "/a.wav");
        buffers.load(1, m_folder + "/a.wav");
    });
    ASSERT_TRUE(m_server->waitForSinkInputs(0, 5s));
    auto monitor = m_server->recordMonitor();

    constexpr std::int32_t kQuietest = -2850;
    const double quietest = 0.5 * std::pow(10, kQuietest / 2000.0);
    for (const auto& [channel, pause] : {std::pair{0, 2ms}, std::pair{1, 100ms}}) {
        SCOPED_TRACE("held up for " + std::to_string(pause.count()) + " ms");
        const std::size_t from = monitor->sampleCount();
        runtime.boundary([&, channel = channel, pause = pause] {
            buffers.playLooping(channel);
            std::this_thread::sleep_for(pause);
            buffers.setVolume(channel, kQuietest);
        });
        const Fit fit = settledFit(*monitor, quietest, 0);
        EXPECT_NEAR(toDb(fit.amplitudeA), toDb(quietest), 0.5);
        runtime.boundary([&, channel = channel] {
            buffers.stop(channel);
            buffers.rewind(channel);
        });
        ASSERT_NO_FATAL_FAILURE(waitForSilence(*monitor));
        const std::vector<float> heard = monitor->samples(from);
        const double loudest = peak(heard);
        const auto tooLoud = [&](float s) { return std::abs(s) > quietest * 1.001; };
        const auto first = std::find_if(heard.begin(), heard.end(), tooLoud);
        const auto last = std::find_if(heard.rbegin(), heard.rend(), tooLoud).base();
        EXPECT_LE(loudest, quietest * 1.001)
            << "the tone was heard at up to " << decibels(loudest) << " dBFS over "
            << (last - first) * 1000 / kMixRate << " ms; the volume asked for gives " << decibels(quietest)
            << " dBFS";
    }
    EXPECT_TRUE(messageBox.shown.empty());
    runtime.removeOutermostReturnHook(hook);
}

// A server that hangs for 10 s (stopped with SIGSTOP) and then goes on:
// the stream stops taking audio meanwhile, without any backend reporting a
// loss, and the sound comes back after the server answers again. Every
// operation returns at once while it hangs. How soon it comes back is a
// benchmark's figure (bench/freeze_return.sh); this checks only that it
// does, within a bound no working layer misses on a loaded machine.
TEST_P(SoundDeviceE2e, AServerStoppedForTenSecondsPlaysAgainWhenItGoesOn) {
    Playing playing;
    ASSERT_NO_FATAL_FAILURE(playToneA(-600, playing));
    auto& [system, device, a] = playing;
    {
        auto running = m_server->recordMonitor();
        ASSERT_TRUE(heardWithin(*running, 0.1, 20s)) << "the tone never sounded before the freeze";
    }

    m_server->freeze();
    auto finished = std::async(std::launch::async, [&] {
        for (int i = 0; i < 100; ++i) {
            a->setVolume(-600 - 150 * (i % 2));
            device->commit();
            std::this_thread::sleep_for(100ms);
        }
        a->setVolume(-600);
        device->commit();
    });
    const bool returned = finished.wait_for(30s) == std::future_status::ready;
    m_server->thaw();
    const auto thawed = std::chrono::steady_clock::now();
    ASSERT_TRUE(returned) << "the sound layer hung while its server did not answer";

    auto monitor = m_server->recordMonitor();
    ASSERT_TRUE(heardWithin(*monitor, 0.1, 20s)) << "the sound never came back";
    std::printf("the sound came back %lld ms after the server\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - thawed)
                                           .count()));
    const Fit fit = settledFit(*monitor, 0.5 * std::pow(10, -0.3), 0);
    EXPECT_NEAR(toDb(fit.amplitudeA), toDb(0.5) - 6.0, 0.5);
}

// A server that hangs rather than goes away: SDL cannot close its stream
// until the server answers again, and the end of the program must not wait
// for that.
TEST_P(SoundDeviceE2e, AServerThatStopsAnsweringDoesNotHoldUpTheEnd) {
    Playing playing;
    ASSERT_NO_FATAL_FAILURE(playToneA(0, playing));
    {
        // The stream is running, not starting.
        auto running = m_server->recordMonitor();
        ASSERT_TRUE(heardWithin(*running, 0.1, 20s)) << "the tone never sounded";
    }

    m_server->freeze();
    auto shutDown = endAsync(playing);
    const std::future_status status = shutDown.wait_for(20s);
    // The server goes on either way, so that nothing is left waiting on it.
    m_server->thaw();
    EXPECT_TRUE(status == std::future_status::ready)
        << "the sound layer waited for a server that does not answer";
}

// A sound server that answers but has no output device at all: the layer
// is a sound system without devices, which the program reports, and no
// call crashes or hangs. A recording played meanwhile is heard once an
// output is plugged in, although the layer never had one to start with.
class SoundSystemWithoutOutput : public ::testing::TestWithParam<Setting> {};

TEST_P(SoundSystemWithoutOutput, ASinklessServerGivesADeviceAndACountOfNoneAndPlaysOnceItHasAnOutput) {
    if (const std::string why = whyNotRun(GetParam()); !why.empty())
        GTEST_SKIP() << why;
    const SettingGuard driver(GetParam());
    test::SoundServerOptions options;
    options.withSink = false;
    const auto server = SoundServer::start(GetParam().server, options);
    server->exportToThisProcess();
    auto system = createOutput();
    std::shared_ptr<SoundDevice> device;
    EXPECT_NO_THROW(device = system->createSoundDevice(""));
    EXPECT_EQ(system->deviceCount(), 0);
    ASSERT_NE(device, nullptr);
    device->setCooperativeLevel(0x1234, kCooperativeNormal);

    char pattern[] = "/tmp/lullabrook-e2e-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    test::writeFile(folder + "/a.wav", test::monoWav16(test::sineWave(kToneA, 0.5, kMixRate, kMixRate)));
    BufferDescription description{0x80E2, 0};
    WaveFormat format{};
    auto a = device->createSoundBufferFromFile(folder + "/a.wav", description, format);
    std::filesystem::remove_all(folder);
    // The commit wakes the layer, which looks for an output at once, as a
    // rule before the sink comes (a pactl has to start for that); the tone
    // must sound whichever comes first.
    a->play(kPlayLooping);
    a->setVolume(-600);
    device->commit();

    server->addSink();
    auto monitor = server->recordMonitor();
    ASSERT_TRUE(heardWithin(*monitor, 0.1, 20s)) << "the tone never sounded";
    const std::size_t from = monitor->sampleCount();
    ASSERT_TRUE(monitor->waitForSamples(from + kWindow, 5s));
    EXPECT_NEAR(toDb(peak(monitor->samples(from))), toDb(0.5) - 6.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P(, SoundDeviceE2e, ::testing::ValuesIn(kSettings), settingName);
INSTANTIATE_TEST_SUITE_P(, SoundSystemWithoutOutput, ::testing::ValuesIn(kSettings), settingName);

}  // namespace
}  // namespace lullabrook::test
