// CPU cost of the mixer: twelve voices playing, rendered in device-sized
// blocks. The counter cpu_us_per_audio_second is the CPU time, in
// microseconds, that one second of rendered audio costs.
//
// With --render-seconds=N the program renders N seconds of the same mix and
// exits, for instruction counts under callgrind (subtract a run of N seconds
// from one of 2N to cancel the set-up).

#include "MixRenderer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace lullabrook {
namespace {

constexpr std::size_t kVoices = 12;
constexpr std::size_t kBlockFrames = 1024;  // the device buffer

// Twelve recordings of noise, 30 to 85 seconds long (all different, so the
// loop ends fall at different places), at twelve different levels.
class TwelveVoices {
public:
    TwelveVoices() {
        std::uint32_t seed = 12345;
        for (std::size_t v = 0; v < kVoices; ++v) {
            std::vector<std::int16_t>& r = m_recordings[v];
            r.resize((30 + 5 * v) * kMixRate + 17 * v);
            for (std::int16_t& s : r) {
                seed = seed * 1664525u + 1013904223u;
                s = static_cast<std::int16_t>(seed >> 16);
            }
            m_data[v] = {r.data(), static_cast<std::uint32_t>(r.size())};
            m_control[v] = {true, -150 * static_cast<std::int32_t>(v), 0, 0};
        }
        render(kRampFrames);  // every fade-in done: the steady state
    }

    void render(std::size_t frames) {
        m_out.resize(frames);
        renderMix(m_data, m_control, m_state, m_out);
    }

    // Moves every voice's level by 1.5 dB, so that every block ramps.
    void changeLevels() {
        for (VoiceControl& c : m_control)
            c.volume = c.volume == 0 ? -150 : c.volume + (c.volume <= -2850 ? 2850 : -150);
    }

    const std::vector<float>& out() const { return m_out; }

private:
    std::vector<std::int16_t> m_recordings[kVoices];
    VoiceData m_data[kVoices];
    VoiceControl m_control[kVoices];
    VoiceState m_state[kVoices];
    std::vector<float> m_out;
};

void setAudioCounter(benchmark::State& state, std::size_t framesPerIteration) {
    const double audioSeconds = double(state.iterations()) * double(framesPerIteration) / kMixRate;
    // A rate of "audio microseconds per CPU second", inverted: CPU
    // microseconds per second of audio.
    state.counters["cpu_us_per_audio_second"] =
        benchmark::Counter(audioSeconds * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void twelveVoicesSteady(benchmark::State& state) {
    TwelveVoices voices;
    for (auto _ : state) {
        voices.render(kBlockFrames);
        benchmark::DoNotOptimize(voices.out().data());
        benchmark::ClobberMemory();
    }
    setAudioCounter(state, kBlockFrames);
}
BENCHMARK(twelveVoicesSteady);

// The worst case: every voice ramps in every block (a level change on all
// twelve channels each 46 ms).
void twelveVoicesRamping(benchmark::State& state) {
    TwelveVoices voices;
    for (auto _ : state) {
        voices.changeLevels();
        voices.render(kBlockFrames);
        benchmark::DoNotOptimize(voices.out().data());
        benchmark::ClobberMemory();
    }
    setAudioCounter(state, kBlockFrames);
}
BENCHMARK(twelveVoicesRamping);

int renderSeconds(long seconds) {
    TwelveVoices voices;
    const long blocks = seconds * kMixRate / long(kBlockFrames);
    double sink = 0;
    for (long b = 0; b < blocks; ++b) {
        voices.render(kBlockFrames);
        sink += voices.out()[0];
    }
    return sink > 1e30 ? 1 : 0;  // keeps the work observable
}

}  // namespace
}  // namespace lullabrook

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--render-seconds=", 17) == 0)
            return lullabrook::renderSeconds(std::strtol(argv[i] + 17, nullptr, 10));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
