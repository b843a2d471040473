// Measures how soon the sound layer's output is heard again after its sound
// server was stopped (SIGSTOP) for a while and then went on (SIGCONT), side
// by side with a plain stream through the same freeze: paplay of a long
// file on a second null sink of the same server, so that each stream is
// alone on its sink and both are timed the same way. Not a test;
// bench/freeze_return.sh runs it for each setting. Usage:
//   freeze_return pulseaudio|pipewire [runs [freeze-seconds]]
// runs: how many freezes (default 20); freeze-seconds: how long each lasts
// (default 10). SDL_AUDIODRIVER set forces the SDL2 output, as in the
// program.
//
// The layer plays a steady 441 Hz tone at -6 dB (0.25 peak), and during
// the freeze its volume is changed every 100 ms, as a user dragging a
// volume bar would, ending at -6 dB again. paplay plays a 441 Hz tone at
// 0.25 peak. Both sinks' monitors are recorded from the moment the server
// goes on (a recorder started earlier would hang on the stopped server);
// a stream is back when a 20 ms piece of its monitor peaks above 0.1. The
// time printed is from SIGCONT to the arrival of that piece.

#include "bench/PlayingTone.h"
#include "bench/WavFile.h"
#include "sound/BackendChoice.h"
#include "sound/mix/Recording.h"
#include "tests/support/SoundServer.h"
#include "tests/support/Subprocess.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using lullabrook::test::MonitorRecorder;
using lullabrook::test::SoundServer;
using lullabrook::test::SoundServerKind;
using Clock = std::chrono::steady_clock;

constexpr int kRate = lullabrook::kMixRate;
constexpr char kPlainSink[] = "plain_stream";
constexpr std::size_t kPiece = kRate / 50;  // 20 ms

constexpr double kBackLevel = 0.1;
constexpr auto kGiveUp = 15s;  // a stream not back by then counts as never

double peak(const std::vector<float>& x) {
    double p = 0;
    for (float s : x)
        p = std::max(p, double(std::abs(s)));
    return p;
}

// When a stream's sink monitor first carries the tone, timed from `from`;
// nothing when it has not within kGiveUp.
class ReturnWatch {
public:
    ReturnWatch(const SoundServer& server, const std::string& sink)
        : m_monitor(server.serverAddress(), sink, kRate) {}

    // Looks at what arrived since the last look.
    void look(Clock::time_point from) {
        if (m_back)
            return;
        const std::size_t count = m_monitor.sampleCount();
        while (m_seen + kPiece <= count) {
            std::vector<float> piece = m_monitor.samples(m_seen);
            piece.resize(kPiece);
            m_seen += kPiece;
            if (peak(piece) > kBackLevel) {
                m_back = Clock::now() - from;
                return;
            }
        }
    }
    const std::optional<Clock::duration>& back() const { return m_back; }

private:
    MonitorRecorder m_monitor;
    std::size_t m_seen = 0;
    std::optional<Clock::duration> m_back;
};

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void printSummary(const char* what, std::vector<double> values) {
    if (values.empty()) {
        std::printf("%s: never back\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    std::printf("%s: min %.0f ms, median %.0f ms, max %.0f ms (%zu runs back)\n", what, values.front(),
                values[values.size() / 2], values.back(), values.size());
}

int run(SoundServerKind kind, int runs, std::chrono::seconds freeze) {
    auto server = SoundServer::start(kind);
    server->exportToThisProcess();
    if (server
            ->pactl({"load-module", "module-null-sink", std::string("sink_name=") + kPlainSink, "rate=22050",
                     "channels=1", "format=float32le"})
            .exitStatus != 0) {
        std::fprintf(stderr, "freeze_return: cannot load the second null sink\n");
        return 1;
    }
    server->pactl({"set-default-sink", server->sinkName()});

    char pattern[] = "/tmp/lullabrook-freeze-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    // Long enough for every run, with time to spare.
    const auto plainSeconds =
        static_cast<std::size_t>(runs) * (static_cast<std::size_t>(freeze.count()) + 20) + 60;
    lullabrook::bench::writeMonoWav16(
        folder + "/plain.wav",
        lullabrook::bench::tone441(0.25, plainSeconds * static_cast<std::size_t>(kRate), kRate), kRate);

    lullabrook::bench::PlayingTone playing =
        lullabrook::bench::playTone(lullabrook::createSoundSystem(), folder + "/tone.wav", -600);
    auto& [system, device, tone] = playing;

    lullabrook::test::Subprocess plain({{"paplay", "--device", kPlainSink, folder + "/plain.wav"},
                                        server->clientEnvironment(),
                                        false,
                                        true});
    if (!server->waitForSinkInputs(2, 10s)) {
        std::fprintf(stderr, "freeze_return: the two streams did not start\n");
        return 1;
    }
    std::this_thread::sleep_for(2s);  // both streams play steadily

    const char* sdlDriver = std::getenv("SDL_AUDIODRIVER");
    std::printf("%s, %s%s, %d runs of %lld s frozen\n", server->name(),
                sdlDriver ? "SDL " : "the native stream", sdlDriver ? sdlDriver : "", runs,
                static_cast<long long>(freeze.count()));
    std::vector<double> programBack, plainBack;
    int withinBound = 0;
    for (int i = 0; i < runs; ++i) {
        server->freeze();
        const auto frozenUntil = Clock::now() + freeze;
        for (int step = 0; Clock::now() < frozenUntil; ++step) {
            tone->setVolume(-600 - 150 * (step % 2));
            device->commit();
            std::this_thread::sleep_for(100ms);
        }
        tone->setVolume(-600);
        device->commit();
        server->thaw();
        const auto thawed = Clock::now();
        ReturnWatch program(*server, server->sinkName());
        ReturnWatch plainWatch(*server, kPlainSink);
        while ((!program.back() || !plainWatch.back()) && Clock::now() - thawed < kGiveUp) {
            program.look(thawed);
            plainWatch.look(thawed);
            std::this_thread::sleep_for(2ms);
        }
        const auto show = [](const std::optional<Clock::duration>& d) {
            return d ? std::to_string(static_cast<long>(milliseconds(*d))) + " ms" : std::string("never");
        };
        const bool within =
            program.back() && plainWatch.back() && *program.back() <= *plainWatch.back() + 100ms;
        withinBound += within ? 1 : 0;
        std::printf("run %2d: program back after %s, plain stream after %s%s\n", i + 1,
                    show(program.back()).c_str(), show(plainWatch.back()).c_str(),
                    within ? "" : "  (program later than plain + 100 ms)");
        std::fflush(stdout);
        if (program.back())
            programBack.push_back(milliseconds(*program.back()));
        if (plainWatch.back())
            plainBack.push_back(milliseconds(*plainWatch.back()));
        std::this_thread::sleep_for(3s);  // both streams settle before the next freeze
    }
    printSummary("program", programBack);
    printSummary("plain stream", plainBack);
    std::printf("program back no later than the plain stream + 100 ms: %d of %d runs\n", withinBound, runs);

    plain.stop();
    tone->stop();
    device->commit();
    tone.reset();
    device.reset();
    system.reset();
    std::filesystem::remove_all(folder);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (std::string(argv[1]) != "pulseaudio" && std::string(argv[1]) != "pipewire")) {
        std::fprintf(stderr, "usage: freeze_return pulseaudio|pipewire [runs [freeze-seconds]]\n");
        return 2;
    }
    const SoundServerKind kind =
        std::string(argv[1]) == "pulseaudio" ? SoundServerKind::PulseAudio : SoundServerKind::PipeWire;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const std::chrono::seconds freeze(argc > 3 ? std::max(1, std::atoi(argv[3])) : 10);
    return run(kind, runs, freeze);
}
