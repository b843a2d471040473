#pragma once

#include "Recording.h"

#include <cstdint>
#include <span>

// The mixer: one pure function that renders every voice into a block of
// float samples. The SDL2 audio callback and the tests call the same
// function. It never allocates, locks, logs or touches a file.

namespace lullabrook {

// Length of every gain ramp, in samples at kMixRate: 10 ms. Volume changes,
// starts and stops all follow a raised-cosine curve of this length, which
// keeps a 1.5 dB step below -80 dBFS above 3 kHz and a start or stop below
// -60 dBFS.
inline constexpr std::uint32_t kRampFrames = kMixRate / 100;

// The recording of one voice. The samples stay valid, unchanged, for as long
// as any render call can see them.
struct VoiceData {
    const std::int16_t* samples = nullptr;
    std::uint32_t length = 0;
};

// What the program last asked of one voice.
struct VoiceControl {
    bool playing = false;            // sounding (looping) is wanted
    std::int32_t volume = 0;         // hundredths of a decibel, -10000 to 0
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

// Linear gain of a volume in hundredths of a decibel: 10^(volume/2000).
// Values outside -10000..0 are clamped. A table lookup, computed once.
float volumeGain(std::int32_t volume);

// True while the voice makes any sound or is fading.
bool voiceAudible(const VoiceState& state);

// Renders out.size() mono samples at kMixRate: the sum of every voice,
// clamped to [-1, 1]. Voice i reads data[i], obeys control[i] and keeps its
// state in state[i]; the shortest of the three spans sets the voice count.
// Play on a playing voice goes on from where it is; a stopped voice keeps
// its position; each loop wraps from the last sample to the first.
void renderMix(std::span<const VoiceData> data, std::span<const VoiceControl> control,
               std::span<VoiceState> state, std::span<float> out);

}  // namespace lullabrook
