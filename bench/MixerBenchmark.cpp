// CPU cost of the mixer: twelve voices playing, rendered in blocks of 1024
// frames (46 ms). The samples do not depend on the block size; the cost
// does only through the work done once per call, which the steady case
// shows at 64 and at 22050 frames as well (the SDL output asks for one
// device buffer at a time, kDeviceFrames in
// sound/sdl/SdlSoundSystem.cpp; a rewrite of a sound server's queue
// renders up to a second at once). The counter cpu_us_per_audio_second is
// the CPU time, in microseconds, that one second of rendered audio costs.
//
// The voices are noise at -22.8 dBFS RMS, the level of the program's
// recordings (-19 to -27 dBFS RMS), at twelve levels from 0 to -16.5 dB:
// their sum stays below the limiter's threshold, as a mix of the program's
// recordings mostly does. The loud case plays twelve full-scale noises at
// full level, so that the limiter works on every sample.
//
// Other modes, for measurements rather than timing:
//   --render-seconds=N [--path=portable|avx2] [--loud | --recordings=FOLDER]
//       renders N seconds of the mix and exits, for instruction counts under
//       callgrind (subtract a run of N seconds from one of 2N to cancel the
//       set-up); with a folder, the mix is every WAV file in it at full
//       level;
//   --limiter-report=FOLDER [--seconds=S]
//       plays every WAV file in FOLDER at full level for S seconds
//       (default 120) and prints how often and how deeply the limiter
//       lowered the gain.

#include "platform/RuntimeError.h"
#include "sound/mix/MixRenderer.h"
#include "sound/recording/RecordingLoader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lullabrook {
namespace {

constexpr std::size_t kVoices = 12;
constexpr std::size_t kBlockFrames = 1024;

// The voices of a benchmark and their state, rendered in blocks.
class Voices {
public:
    // Twelve recordings of noise, 30 to 85 seconds long (all different, so
    // the loop ends fall at different places), at twelve different levels;
    // or, when loud, all at full scale and full level.
    static Voices noise(MixPath path, bool loud) {
        std::vector<Recording> recordings(kVoices);
        std::vector<std::int32_t> volumes;
        std::uint32_t seed = 12345;
        // Uniform noise: 4096 steps peak, -22.8 dBFS RMS; loud, full scale.
        const int shift = loud ? 16 : 19;
        for (std::size_t v = 0; v < kVoices; ++v) {
            std::vector<std::int16_t>& r = recordings[v].samples;
            r.resize((30 + 5 * v) * kMixRate + 17 * v);
            for (std::int16_t& s : r) {
                seed = seed * 1664525u + 1013904223u;
                s = static_cast<std::int16_t>(static_cast<std::int32_t>(seed) >> shift);
            }
            volumes.push_back(loud ? 0 : -150 * static_cast<std::int32_t>(v));
        }
        return Voices(path, std::move(recordings), volumes);
    }

    Voices(MixPath path, std::vector<Recording> recordings, const std::vector<std::int32_t>& volumes)
        : m_path(path), m_recordings(std::move(recordings)) {
        for (std::size_t v = 0; v < m_recordings.size(); ++v) {
            const std::vector<std::int16_t>& r = m_recordings[v].samples;
            m_data.push_back({r.data(), static_cast<std::uint32_t>(r.size())});
            m_control.push_back({true, volumes[v], 0, 0});
        }
        render(kRampFrames);  // every fade-in done: the steady state
    }

    void render(std::size_t frames) {
        m_out.resize(frames);
        renderMix(m_path, m_data, m_control, *m_state, m_out);
    }

    // Moves every voice's level by 1.5 dB, so that every block ramps.
    void changeLevels() {
        for (VoiceControl& c : m_control)
            c.volume = c.volume == 0 ? -150 : c.volume + (c.volume <= -2850 ? 2850 : -150);
    }

    const std::vector<float>& out() const { return m_out; }

private:
    MixPath m_path;
    std::vector<Recording> m_recordings;
    std::vector<VoiceData> m_data;
    std::vector<VoiceControl> m_control;
    std::unique_ptr<MixState> m_state = std::make_unique<MixState>();
    std::vector<float> m_out;
};

// Every WAV file in folder, in name order; an empty list after a message
// when there is none or one cannot be read.
std::vector<Recording> loadFolder(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".wav")
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    if (paths.empty() || paths.size() > kMaxVoices) {
        std::fprintf(stderr, "%s: expected 1 to %zu WAV files\n", folder.c_str(), kMaxVoices);
        return {};
    }
    std::vector<Recording> recordings;
    try {
        for (const std::string& path : paths)
            recordings.push_back(loadRecording(path));
    } catch (const RuntimeError& e) {
        std::fprintf(stderr, "%s\n", e.description().c_str());
        return {};
    }
    return recordings;
}

void setAudioCounter(benchmark::State& state, std::size_t framesPerIteration) {
    const double audioSeconds = double(state.iterations()) * double(framesPerIteration) / kMixRate;
    // A rate of "audio microseconds per CPU second", inverted: CPU
    // microseconds per second of audio.
    state.counters["cpu_us_per_audio_second"] =
        benchmark::Counter(audioSeconds * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

bool skipUnavailable(benchmark::State& state, MixPath path) {
    if (mixPathAvailable(path))
        return false;
    state.SkipWithError("this processor has no such path");
    return true;
}

void twelveVoicesSteady(benchmark::State& state, MixPath path) {
    if (skipUnavailable(state, path))
        return;
    const auto frames = static_cast<std::size_t>(state.range(0));
    Voices voices = Voices::noise(path, false);
    for (auto _ : state) {
        voices.render(frames);
        benchmark::DoNotOptimize(voices.out().data());
        benchmark::ClobberMemory();
    }
    setAudioCounter(state, frames);
}
BENCHMARK_CAPTURE(twelveVoicesSteady, avx2, MixPath::avx2)->Arg(64)->Arg(kBlockFrames)->Arg(kMixRate);
BENCHMARK_CAPTURE(twelveVoicesSteady, portable, MixPath::portable)->Arg(kBlockFrames);

// The worst case of the voices: every voice ramps in every block (a level
// change on all twelve channels each 46 ms).
void twelveVoicesRamping(benchmark::State& state, MixPath path) {
    if (skipUnavailable(state, path))
        return;
    Voices voices = Voices::noise(path, false);
    for (auto _ : state) {
        voices.changeLevels();
        voices.render(kBlockFrames);
        benchmark::DoNotOptimize(voices.out().data());
        benchmark::ClobberMemory();
    }
    setAudioCounter(state, kBlockFrames);
}
BENCHMARK_CAPTURE(twelveVoicesRamping, avx2, MixPath::avx2);
BENCHMARK_CAPTURE(twelveVoicesRamping, portable, MixPath::portable);

// The worst case of the limiter: it lowers the gain all the time.
void twelveVoicesLoud(benchmark::State& state) {
    Voices voices = Voices::noise(bestMixPath(), true);
    for (auto _ : state) {
        voices.render(kBlockFrames);
        benchmark::DoNotOptimize(voices.out().data());
        benchmark::ClobberMemory();
    }
    setAudioCounter(state, kBlockFrames);
}
BENCHMARK(twelveVoicesLoud);

// Renders seconds of the noise mix, or of the recordings in folder (when
// given) all at full level.
int renderSeconds(long seconds, MixPath path, bool loud, const char* folder) {
    if (!mixPathAvailable(path)) {
        std::fprintf(stderr, "this processor has no such path\n");
        return 1;
    }
    std::vector<Recording> recordings;
    if (folder) {
        recordings = loadFolder(folder);
        if (recordings.empty())
            return 1;
    }
    const std::size_t count = recordings.size();
    Voices voices = folder ? Voices(path, std::move(recordings), std::vector<std::int32_t>(count, 0))
                           : Voices::noise(path, loud);
    const long blocks = seconds * kMixRate / long(kBlockFrames);
    double sink = 0;
    for (long b = 0; b < blocks; ++b) {
        voices.render(kBlockFrames);
        sink += voices.out()[0];
    }
    return sink > 1e30 ? 1 : 0;  // keeps the work observable
}

// Plays every recording in folder at full level, one sample per call so
// that the limiter's gain can be read after each sample, beside the same
// voices without the limiter.
int limiterReport(const std::string& folder, long seconds) {
    const std::vector<Recording> recordings = loadFolder(folder);
    if (recordings.empty())
        return 1;
    std::vector<VoiceData> data;
    std::vector<VoiceControl> control;
    for (const Recording& r : recordings) {
        data.push_back({r.samples.data(), static_cast<std::uint32_t>(r.samples.size())});
        control.push_back({true, 0, 0, 0});
    }
    const MixPath path = bestMixPath();
    auto state = std::make_unique<MixState>();
    auto unlimited = std::make_unique<MixState>();
    const long frames = seconds * kMixRate;
    float peakIn = 0, peakOut = 0, lowestGain = 1, largestStep = 0, previousGain = 1;
    long aboveThreshold = 0, aboveFullScale = 0, reduced = 0, reduced01 = 0, reduced1 = 0, reduced3 = 0;
    long episodes = 0;
    for (long n = 0; n < frames; ++n) {
        float in = 0, out = 0;
        mixVoices(path, data, control, unlimited->voices, std::span(&in, 1));
        renderMix(path, data, control, *state, std::span(&out, 1));
        const float gain = state->limiter.gain();
        const float reductionDb = -20.0f * std::log10(gain);
        peakIn = std::max(peakIn, std::fabs(in));
        peakOut = std::max(peakOut, std::fabs(out));
        aboveThreshold += std::fabs(in) > PeakLimiter::kThreshold;
        aboveFullScale += std::fabs(in) > 1.0f;
        reduced += gain < 1;
        reduced01 += reductionDb > 0.1f;
        reduced1 += reductionDb > 1;
        reduced3 += reductionDb > 3;
        episodes += gain < 1 && previousGain == 1;
        lowestGain = std::min(lowestGain, gain);
        largestStep = std::max(largestStep, std::fabs(gain - previousGain));
        previousGain = gain;
    }
    const auto share = [&](long count) { return 100.0 * double(count) / double(frames); };
    std::printf("%zu recordings at full level, %ld s (%ld samples), limiter threshold %.2f dBFS\n",
                recordings.size(), seconds, frames, 20 * std::log10(PeakLimiter::kThreshold));
    std::printf("sum of the voices: peak %.2f dBFS, %ld samples above the threshold, %ld above full scale\n",
                20 * std::log10(peakIn), aboveThreshold, aboveFullScale);
    std::printf("gain below unity: %.2f %% of the time in %ld episodes (%.1f a minute)\n", share(reduced),
                episodes, double(episodes) * 60.0 / double(seconds));
    std::printf("reduction above 0.1 dB: %.3f %%, above 1 dB: %.3f %%, above 3 dB: %.3f %% of the time\n",
                share(reduced01), share(reduced1), share(reduced3));
    std::printf("deepest reduction %.2f dB, largest gain step %.2e per sample, output peak %.2f dBFS\n",
                -20 * std::log10(lowestGain), largestStep, 20 * std::log10(peakOut));
    return 0;
}

}  // namespace
}  // namespace lullabrook

int main(int argc, char** argv) {
    using lullabrook::MixPath;
    long renderSeconds = -1;
    long seconds = 120;
    bool loud = false;
    MixPath path = lullabrook::bestMixPath();
    const char* reportFolder = nullptr;
    const char* recordingFolder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--render-seconds=", 17) == 0)
            renderSeconds = std::strtol(argv[i] + 17, nullptr, 10);
        else if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::strtol(argv[i] + 10, nullptr, 10);
        else if (std::strcmp(argv[i], "--path=portable") == 0)
            path = MixPath::portable;
        else if (std::strcmp(argv[i], "--path=avx2") == 0)
            path = MixPath::avx2;
        else if (std::strcmp(argv[i], "--loud") == 0)
            loud = true;
        else if (std::strncmp(argv[i], "--limiter-report=", 17) == 0)
            reportFolder = argv[i] + 17;
        else if (std::strncmp(argv[i], "--recordings=", 13) == 0)
            recordingFolder = argv[i] + 13;
    }
    if (renderSeconds >= 0)
        return lullabrook::renderSeconds(renderSeconds, path, loud, recordingFolder);
    if (reportFolder)
        return lullabrook::limiterReport(reportFolder, seconds);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
