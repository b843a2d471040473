#include "MixRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lullabrook {
namespace {

constexpr int kVolumeSteps = 10001;  // -10000 to 0 hundredths of a decibel
constexpr float kSampleScale = 1.0f / 32768.0f;

struct Tables {
    std::array<float, kVolumeSteps> gain{};
    // Rising raised-cosine curve: shape[k] is the ramp's progress after
    // sample k, ending at exactly 1.
    std::array<float, kRampFrames> shape{};

    Tables() {
        for (int i = 0; i < kVolumeSteps; ++i)
            gain[static_cast<std::size_t>(i)] = static_cast<float>(std::pow(10.0, (i - 10000) / 2000.0));
        for (std::uint32_t k = 0; k < kRampFrames; ++k)
            shape[k] = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * (k + 1) / kRampFrames));
        shape[kRampFrames - 1] = 1.0f;
    }
};

// Built during static initialisation, before any audio thread runs, so the
// render path never computes a power or takes an initialisation guard.
const Tables kTables;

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

// Adds the fading tail of a rewound voice.
void renderTail(const VoiceData& data, VoiceState& state, float* out, std::uint32_t frames) {
    const float from = state.tailFrom * kSampleScale;
    std::uint32_t done = 0;
    while (done < frames && state.tailIndex < kRampFrames) {
        const std::uint32_t n =
            std::min({frames - done, kRampFrames - state.tailIndex, data.length - state.tailPosition});
        const std::int16_t* in = data.samples + state.tailPosition;
        const float* shape = kTables.shape.data() + state.tailIndex;
        float* o = out + done;
        for (std::uint32_t j = 0; j < n; ++j)
            o[j] += static_cast<float>(in[j]) * (from - from * shape[j]);
        done += n;
        state.tailIndex += n;
        state.tailPosition += n;
        if (state.tailPosition == data.length)
            state.tailPosition = 0;
    }
}

void renderVoice(const VoiceData& data, VoiceState& state, float* out, std::uint32_t frames) {
    std::uint32_t done = 0;
    while (done < frames) {
        const std::uint32_t toLoopEnd = data.length - state.position;
        const std::int16_t* in = data.samples + state.position;
        float* o = out + done;
        std::uint32_t n;
        if (state.rampIndex < kRampFrames) {
            n = std::min({frames - done, toLoopEnd, kRampFrames - state.rampIndex});
            const float from = state.rampFrom * kSampleScale;
            const float step = (state.rampTo - state.rampFrom) * kSampleScale;
            const float* shape = kTables.shape.data() + state.rampIndex;
            for (std::uint32_t j = 0; j < n; ++j)
                o[j] += static_cast<float>(in[j]) * (from + step * shape[j]);
            state.rampIndex += n;
            state.gain = state.rampIndex == kRampFrames
                             ? state.rampTo
                             : state.rampFrom + (state.rampTo - state.rampFrom) * shape[n - 1];
        } else if (state.gain != 0.0f) {
            n = std::min(frames - done, toLoopEnd);
            const float gain = state.gain * kSampleScale;
            for (std::uint32_t j = 0; j < n; ++j)
                o[j] += static_cast<float>(in[j]) * gain;
        } else {
            return;  // silent: the position stays where the sound stopped
        }
        done += n;
        state.position += n;
        if (state.position == data.length)
            state.position = 0;
    }
}

}  // namespace

float volumeGain(std::int32_t volume) {
    const std::int32_t clamped = std::clamp(volume, -10000, 0);
    return kTables.gain[static_cast<std::size_t>(clamped + 10000)];
}

bool voiceAudible(const VoiceState& state) {
    return state.gain != 0.0f || state.rampIndex < kRampFrames || state.tailIndex < kRampFrames;
}

void renderMix(std::span<const VoiceData> data, std::span<const VoiceControl> control,
               std::span<VoiceState> state, std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    const std::size_t voices = std::min({data.size(), control.size(), state.size()});
    const auto frames = static_cast<std::uint32_t>(out.size());
    for (std::size_t v = 0; v < voices; ++v) {
        if (data[v].samples == nullptr || data[v].length == 0)
            continue;
        applyControl(data[v], control[v], state[v]);
        if (state[v].tailIndex < kRampFrames)
            renderTail(data[v], state[v], out.data(), frames);
        renderVoice(data[v], state[v], out.data(), frames);
    }
    for (float& sample : out)
        sample = std::clamp(sample, -1.0f, 1.0f);
}

}  // namespace lullabrook
