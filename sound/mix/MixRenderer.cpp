#include "sound/mix/MixRenderer.h"

#include "sound/mix/VolumeRange.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define LULLABROOK_MIX_AVX2 1
#include <immintrin.h>
#endif

// How the mix is computed, and why the samples do not depend on the block
// sizes.
//
// A block is cut into runs in which no voice changes: no loop wraps, no
// ramp or crossfade ends. Within a run each voice adds one or two terms (a
// steady gain, a ramp, the fading tail of a rewind), and every output
// sample is
//     0 + steady terms in voice order + ramp terms in voice order,
// each term an int16 sample times its gain, rounded the same way for every
// sample (this file is built with -ffp-contract=off, so the compiler fuses
// no multiply with an add by itself; the AVX2 path fuses each one on
// purpose, in its vector and its scalar code alike). Which terms a sample
// gets depends only on the voices' state, never on where the block or the
// run begins, so a sample comes out the same whichever block it falls in.

namespace lullabrook {
namespace {

// Every volume from kVolumeMin to kVolumeMax, in hundredths of a decibel.
constexpr int kVolumeSteps = kVolumeMax - kVolumeMin + 1;
constexpr float kSampleScale = 1.0f / 32768.0f;

struct Tables {
    std::array<float, kVolumeSteps> gain{};
    // Rising raised-cosine curve: shape[k] is the ramp's progress after
    // sample k, ending at exactly 1.
    std::array<float, kRampFrames> shape{};

    Tables() {
        for (int i = 0; i < kVolumeSteps; ++i)
            gain[static_cast<std::size_t>(i)] = static_cast<float>(std::pow(10.0, (i + kVolumeMin) / 2000.0));
        for (std::uint32_t k = 0; k < kRampFrames; ++k)
            shape[k] = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * (k + 1) / kRampFrames));
        shape[kRampFrames - 1] = 1.0f;
    }
};

// Built during static initialisation, before any audio thread runs, so the
// render path never computes a power or takes an initialisation guard.
const Tables kTables;

// One voice's contribution to a run at a steady gain: in[i] * gain, the gain
// already scaled from int16 steps to full scale.
struct SteadyTerm {
    const std::int16_t* in;
    float gain;
};

// A contribution whose gain ramps: in[i] * (from + step * shape[i]).
struct RampTerm {
    const std::int16_t* in;
    const float* shape;
    float from;
    float step;
};

// Writes frames samples of the sum of the terms into out.
using MixKernel = void (*)(const SteadyTerm* steady, std::size_t steadyCount, const RampTerm* ramps,
                           std::size_t rampCount, float* out, std::size_t frames);

// kFrames output samples from at on, summed in a local array that the
// compiler keeps in vector registers while every term is added.
template <std::size_t kFrames>
inline void mixGroupPortable(const SteadyTerm* steady, std::size_t steadyCount, const RampTerm* ramps,
                             std::size_t rampCount, float* out, std::size_t at) {
    float sum[kFrames] = {};
    for (std::size_t t = 0; t < steadyCount; ++t) {
        const std::int16_t* in = steady[t].in + at;
        const float gain = steady[t].gain;
        for (std::size_t i = 0; i < kFrames; ++i)
            sum[i] += static_cast<float>(in[i]) * gain;
    }
    for (std::size_t t = 0; t < rampCount; ++t) {
        const std::int16_t* in = ramps[t].in + at;
        const float* shape = ramps[t].shape + at;
        const float from = ramps[t].from;
        const float step = ramps[t].step;
        for (std::size_t i = 0; i < kFrames; ++i)
            sum[i] += static_cast<float>(in[i]) * (from + step * shape[i]);
    }
    std::copy(sum, sum + kFrames, out + at);
}

void mixPortable(const SteadyTerm* steady, std::size_t steadyCount, const RampTerm* ramps,
                 std::size_t rampCount, float* out, std::size_t frames) {
    constexpr std::size_t kGroup = 16;  // a larger group spills out of the sixteen SSE registers
    std::size_t i = 0;
    for (; i + kGroup <= frames; i += kGroup)
        mixGroupPortable<kGroup>(steady, steadyCount, ramps, rampCount, out, i);
    for (; i < frames; ++i)
        mixGroupPortable<1>(steady, steadyCount, ramps, rampCount, out, i);
}

#ifdef LULLABROOK_MIX_AVX2
#define LULLABROOK_AVX2 __attribute__((target("avx2,fma")))

LULLABROOK_AVX2 inline __m256 samplesAvx2(const std::int16_t* in) {
    return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))));
}

// 8 * kVectors output samples from at on, held in registers while every
// term is added: each term costs one load, one conversion and one fused
// multiply-add per eight samples (two more for a ramp's gain), and the
// output is stored once.
template <int kVectors>
LULLABROOK_AVX2 inline void mixGroupAvx2(const SteadyTerm* steady, std::size_t steadyCount,
                                         const RampTerm* ramps, std::size_t rampCount, float* out,
                                         std::size_t at) {
    __m256 sum[kVectors];
    for (std::ptrdiff_t v = 0; v < kVectors; ++v)
        sum[v] = _mm256_setzero_ps();
    for (std::size_t t = 0; t < steadyCount; ++t) {
        const std::int16_t* in = steady[t].in + at;
        const __m256 gain = _mm256_set1_ps(steady[t].gain);
        for (std::ptrdiff_t v = 0; v < kVectors; ++v)
            sum[v] = _mm256_fmadd_ps(samplesAvx2(in + 8 * v), gain, sum[v]);
    }
    for (std::size_t t = 0; t < rampCount; ++t) {
        const std::int16_t* in = ramps[t].in + at;
        const float* shape = ramps[t].shape + at;
        const __m256 from = _mm256_set1_ps(ramps[t].from);
        const __m256 step = _mm256_set1_ps(ramps[t].step);
        for (std::ptrdiff_t v = 0; v < kVectors; ++v) {
            const __m256 gain = _mm256_fmadd_ps(step, _mm256_loadu_ps(shape + 8 * v), from);
            sum[v] = _mm256_fmadd_ps(samplesAvx2(in + 8 * v), gain, sum[v]);
        }
    }
    for (std::ptrdiff_t v = 0; v < kVectors; ++v)
        _mm256_storeu_ps(out + at + 8 * v, sum[v]);
}

// One output sample with exactly the operations of a vector lane above.
LULLABROOK_AVX2 inline float mixOneAvx2(const SteadyTerm* steady, std::size_t steadyCount,
                                        const RampTerm* ramps, std::size_t rampCount, std::size_t at) {
    __m128 sum = _mm_setzero_ps();
    for (std::size_t t = 0; t < steadyCount; ++t)
        sum = _mm_fmadd_ss(_mm_set_ss(static_cast<float>(steady[t].in[at])), _mm_set_ss(steady[t].gain), sum);
    for (std::size_t t = 0; t < rampCount; ++t) {
        const __m128 gain = _mm_fmadd_ss(_mm_set_ss(ramps[t].step), _mm_set_ss(ramps[t].shape[at]),
                                         _mm_set_ss(ramps[t].from));
        sum = _mm_fmadd_ss(_mm_set_ss(static_cast<float>(ramps[t].in[at])), gain, sum);
    }
    return _mm_cvtss_f32(sum);
}

LULLABROOK_AVX2 void mixAvx2(const SteadyTerm* steady, std::size_t steadyCount, const RampTerm* ramps,
                             std::size_t rampCount, float* out, std::size_t frames) {
    std::size_t i = 0;
    for (; i + 64 <= frames; i += 64)
        mixGroupAvx2<8>(steady, steadyCount, ramps, rampCount, out, i);
    for (; i + 8 <= frames; i += 8)
        mixGroupAvx2<1>(steady, steadyCount, ramps, rampCount, out, i);
    for (; i < frames; ++i)
        out[i] = mixOneAvx2(steady, steadyCount, ramps, rampCount, i);
}
#endif

MixPath detectBestPath() {
#ifdef LULLABROOK_MIX_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return MixPath::avx2;
#endif
    return MixPath::portable;
}

// Chosen during static initialisation, like the tables.
const MixPath kBestPath = detectBestPath();

MixKernel kernelFor(MixPath path) {
#ifdef LULLABROOK_MIX_AVX2
    if (path == MixPath::avx2)
        return mixAvx2;
#endif
    (void)path;
    return mixPortable;
}

bool usable(const VoiceData& data) {
    return data.samples != nullptr && data.length != 0;
}

void applyControl(const VoiceData& data, const VoiceControl& control, VoiceState& state) {
    if (control.rewindSerial != state.rewindSerial) {
        state.rewindSerial = control.rewindSerial;
        const std::uint32_t to = control.rewindTo % data.length;
        if (voiceAudible(state) && to != state.position) {
            // The old position fades out from where it is while the new one
            // fades in, so a rewind while sounding makes no click. (A second
            // rewind within the 10 ms of a crossfade cuts the older tail
            // short; the program rewinds a channel only once per stop.)
            state.tailPosition = state.position;
            state.tailFrom = state.gain;
            state.tailIndex = 0;
            state.gain = 0.0f;
            state.rampTo = 0.0f;
            state.rampIndex = kRampFrames;
        }
        state.position = to;
    }
    const float target = control.playing ? volumeGain(control.volume) : 0.0f;
    if (target != state.rampTo) {
        state.rampFrom = state.gain;
        state.rampTo = target;
        state.rampIndex = 0;
    }
}

// Moves a voice on by frames samples of a run: the same terms as the run
// was rendered with (see mixVoicesWith), so no ramp, tail or loop ends
// inside it.
void advance(const VoiceData& data, VoiceState& state, std::uint32_t frames) {
    if (state.tailIndex < kRampFrames) {
        state.tailIndex += frames;
        state.tailPosition += frames;
        if (state.tailPosition == data.length)
            state.tailPosition = 0;
    }
    if (state.rampIndex < kRampFrames) {
        state.rampIndex += frames;
        state.gain = state.rampIndex == kRampFrames ? state.rampTo
                                                    : state.rampFrom + (state.rampTo - state.rampFrom) *
                                                                           kTables.shape[state.rampIndex - 1];
    } else if (state.gain == 0.0f) {
        return;  // silent: the position stays where the sound stopped
    }
    state.position += frames;
    if (state.position == data.length)
        state.position = 0;
}

void mixVoicesWith(MixKernel kernel, std::span<const VoiceData> data, std::span<const VoiceControl> control,
                   std::span<VoiceState> voices, std::span<float> out) {
    const std::size_t count = std::min({data.size(), control.size(), voices.size(), kMaxVoices});
    for (std::size_t v = 0; v < count; ++v)
        if (usable(data[v]))
            applyControl(data[v], control[v], voices[v]);

    std::array<SteadyTerm, kMaxVoices> steady;
    std::array<RampTerm, 2 * kMaxVoices> ramps;
    const float* shape = kTables.shape.data();
    std::size_t done = 0;
    while (done < out.size()) {
        // The run: up to the end of the block or the first voice event.
        std::uint32_t run = static_cast<std::uint32_t>(std::min<std::size_t>(out.size() - done, UINT32_MAX));
        std::size_t steadyCount = 0;
        std::size_t rampCount = 0;
        for (std::size_t v = 0; v < count; ++v) {
            const VoiceData& d = data[v];
            const VoiceState& s = voices[v];
            if (!usable(d))
                continue;
            if (s.tailIndex < kRampFrames) {
                run = std::min({run, kRampFrames - s.tailIndex, d.length - s.tailPosition});
                const float from = s.tailFrom * kSampleScale;
                ramps[rampCount++] = {d.samples + s.tailPosition, shape + s.tailIndex, from, -from};
            }
            if (s.rampIndex < kRampFrames) {
                run = std::min({run, kRampFrames - s.rampIndex, d.length - s.position});
                ramps[rampCount++] = {d.samples + s.position, shape + s.rampIndex, s.rampFrom * kSampleScale,
                                      (s.rampTo - s.rampFrom) * kSampleScale};
            } else if (s.gain != 0.0f) {
                run = std::min(run, d.length - s.position);
                steady[steadyCount++] = {d.samples + s.position, s.gain * kSampleScale};
            }
        }
        kernel(steady.data(), steadyCount, ramps.data(), rampCount, out.data() + done, run);
        for (std::size_t v = 0; v < count; ++v)
            if (usable(data[v]))
                advance(data[v], voices[v], run);
        done += run;
    }
}

}  // namespace

MixPath bestMixPath() {
    return kBestPath;
}

bool mixPathAvailable(MixPath path) {
    return path == MixPath::portable || path == kBestPath;
}

float volumeGain(std::int32_t volume) {
    const std::int32_t clamped = std::clamp(volume, kVolumeMin, kVolumeMax);
    return kTables.gain[static_cast<std::size_t>(clamped - kVolumeMin)];
}

bool voiceAudible(const VoiceState& state) {
    return state.gain != 0.0f || state.rampIndex < kRampFrames || state.tailIndex < kRampFrames;
}

void mixVoices(MixPath path, std::span<const VoiceData> data, std::span<const VoiceControl> control,
               std::span<VoiceState> voices, std::span<float> out) {
    mixVoicesWith(kernelFor(path), data, control, voices, out);
}

void renderMix(MixPath path, std::span<const VoiceData> data, std::span<const VoiceControl> control,
               MixState& state, std::span<float> out) {
    mixVoicesWith(kernelFor(path), data, control, state.voices, out);
    state.limiter.process(out);
}

void renderMix(std::span<const VoiceData> data, std::span<const VoiceControl> control, MixState& state,
               std::span<float> out) {
    renderMix(kBestPath, data, control, state, out);
}

}  // namespace lullabrook
