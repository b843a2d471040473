#pragma once

#include "sound/mix/PeakLimiter.h"
#include "sound/mix/Recording.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The mixer: one pure function that renders every voice into a block of
// float samples. The native stream's renderer (StreamRenderer, on libpulse's
// thread), the SDL2 audio callback, the tests and the benchmark call the
// same function. It never allocates, locks, logs or touches a file.

namespace lullabrook {

// Length of every gain ramp, in samples at kMixRate: 10 ms. Volume changes,
// starts and stops all follow a raised-cosine curve of this length, which
// keeps a 1.5 dB step below -80 dBFS above 3 kHz and a start or stop below
// -60 dBFS.
inline constexpr std::uint32_t kRampFrames = kMixRate / 100;

// Most voices one mix holds.
inline constexpr std::size_t kMaxVoices = 64;

// Delay of the mix behind the voices, in samples: the limiter's look-ahead
// (2.9 ms). Output sample n holds the voices' sum at sample n - kMixDelay.
inline constexpr std::uint32_t kMixDelay = PeakLimiter::kLookAhead;

// The recording of one voice. The samples stay valid, unchanged, for as long
// as any render call can see them.
struct VoiceData {
    const std::int16_t* samples = nullptr;
    std::uint32_t length = 0;
};

// What the program last asked of one voice.
struct VoiceControl {
    bool playing = false;            // sounding (looping) is wanted
    std::int32_t volume = 0;         // hundredths of a decibel, kVolumeMin to kVolumeMax
    std::uint32_t rewindSerial = 0;  // bumped for each position change
    std::uint32_t rewindTo = 0;      // the new play position, in samples
};

// What the renderer keeps for one voice between calls. Zero-initialised is
// a silent voice at the start of its recording.
struct VoiceState {
    std::uint32_t position = 0;             // next sample played
    float gain = 0.0f;                      // current linear gain (after the ramp)
    float rampFrom = 0.0f;                  // gain the running ramp started at
    float rampTo = 0.0f;                    // gain the running ramp ends at
    std::uint32_t rampIndex = kRampFrames;  // samples into the ramp; kRampFrames when idle
    std::uint32_t rewindSerial = 0;
    // After a rewind while sounding, the old play position fades out here
    // while the new one fades in.
    std::uint32_t tailPosition = 0;
    float tailFrom = 0.0f;
    std::uint32_t tailIndex = kRampFrames;
};

// Everything the mixer keeps between calls: every voice and the limiter.
// A plain value of a few kilobytes: a copy is a checkpoint, and rendering
// from it with the same recordings and controls gives the same samples as
// the original did. Value-initialised, it is silence with every voice at
// the start of its recording.
struct MixState {
    std::array<VoiceState, kMaxVoices> voices{};
    PeakLimiter limiter{};
};

// The versions of the mixer's inner loop. Each gives the same samples for
// the same input whatever the block sizes; they agree with one another to
// within rounding (the AVX2 version fuses each multiply with its add).
enum class MixPath {
    portable,  // plain C++, any processor
    avx2,      // x86-64 with AVX2 and FMA
};

// The path renderMix takes: the fastest one this processor has, chosen once
// when the program starts.
MixPath bestMixPath();
bool mixPathAvailable(MixPath path);

// Linear gain of a volume in hundredths of a decibel: 10^(volume/2000).
// Values outside kVolumeMin..kVolumeMax (SoundSystem.h) are clamped. A table lookup, computed once.
float volumeGain(std::int32_t volume);

// True while the voice makes any sound or is fading.
bool voiceAudible(const VoiceState& state);

// Renders out.size() mono samples at kMixRate: the sum of every voice,
// through the limiter, so delayed by kMixDelay and never above -1 dBFS.
// Voice i reads data[i], obeys control[i] and keeps its state in
// state.voices[i]; the shorter of the two spans (at most kMaxVoices) sets
// the voice count. The controls take effect at the first sample of the
// block. Play on a playing voice goes on from where it is; a stopped voice
// keeps its position; each loop wraps from the last sample to the first.
// Rendering n samples in one call or in any split into smaller calls with
// the same controls gives the same samples.
void renderMix(std::span<const VoiceData> data, std::span<const VoiceControl> control, MixState& state,
               std::span<float> out);
// The same on a given path, which must be available.
void renderMix(MixPath path, std::span<const VoiceData> data, std::span<const VoiceControl> control,
               MixState& state, std::span<float> out);

// The first half of renderMix: the voices' sum, before the limiter and not
// delayed. Voice i keeps its state in voices[i]; the shortest of the three
// spans sets the voice count. For measurements of the limiter.
void mixVoices(MixPath path, std::span<const VoiceData> data, std::span<const VoiceControl> control,
               std::span<VoiceState> voices, std::span<float> out);

}  // namespace lullabrook
