#pragma once

#include "sound/engine/AudioOutput.h"
#include "sound/engine/MixFeed.h"
#include "sound/sdl/SdlAudio.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace lullabrook {

// The SDL2 backend: one SDL audio device on the default output (PulseAudio
// or PipeWire move its stream when the user's default output changes),
// whose callback pulls each block from the feed. Every call but the
// callback comes from the device keeper's thread.
class SdlOutput final : public AudioOutput {
public:
    // Device buffer in frames at 22050 Hz: 70 ms, about 14 callbacks a
    // second. A committed volume change reaches the listener within one
    // buffer of waiting for the next callback (70 ms) and the stream's queue
    // (measured through a PulseAudio null sink: 52 ms of buffer and up to
    // 17 ms in the sink), so within about 140 ms at worst. Larger buffers
    // save little: PulseAudio asks for data in pieces of at most 20 ms
    // whatever the buffer, so SDL's driver wakes about 50 times a second
    // from 1760 frames up, while the worst case would pass 150 ms.
    static constexpr Uint16 kDeviceFrames = 1536;

    SdlOutput(std::shared_ptr<SdlAudio> audio, MixFeed& feed);
    ~SdlOutput() override;
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    bool open() override;
    void close() override;
    bool lost() override;
    bool restart() override;
    // SDL 2.26's PipeWire driver never notices that its server has gone: the
    // keeper watches the progress instead.
    [[nodiscard]] bool reportsLosses() const override { return false; }
    // One device buffer (70 ms) plus a sink's latency, which SDL does not
    // tell: up to 17 ms measured, 100 ms allowed.
    [[nodiscard]] std::chrono::milliseconds startGrace() const override {
        return std::chrono::milliseconds(kDeviceFrames * 1000 / kMixRate + 100);
    }
    [[nodiscard]] const char* name() const override { return m_name.c_str(); }

    // Opens the default output once and closes it again, so that a device
    // that cannot play fails at once rather than silently later. Throws
    // RuntimeError DeviceUnavailable. SDL's audio must be running.
    static void checkDefaultOutput();

private:
    static SDL_AudioSpec mixSpec(SDL_AudioCallback callback, void* user);
    static void audioCallback(void* user, Uint8* stream, int length);

    std::shared_ptr<SdlAudio> m_audio;
    MixFeed& m_feed;
    SDL_AudioDeviceID m_device = 0;
    std::string m_name = "SDL";
};

}  // namespace lullabrook
