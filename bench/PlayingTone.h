#pragma once

#include "bench/WavFile.h"
#include "sound/SoundSystem.h"
#include "sound/mix/Recording.h"

#include <memory>
#include <string>

// What the measuring tools play through the sound layer: a second of a
// 441 Hz tone at half of full scale, written to a file and looped by one
// buffer of the default device at a volume, committed. The members keep the
// layer alive; they go in the reverse order.

namespace lullabrook::bench {

struct PlayingTone {
    std::shared_ptr<SoundSystem> system;
    std::shared_ptr<SoundDevice> device;
    std::shared_ptr<SoundBuffer> buffer;
};

// Writes the tone to path (a WAV file) and plays it on system's default
// device at volume (hundredths of a decibel). Throws RuntimeError as the
// sound layer does.
inline PlayingTone playTone(std::shared_ptr<SoundSystem> system, const std::string& path,
                            std::int32_t volume) {
    writeMonoWav16(path, tone441(0.5, kMixRate, kMixRate), kMixRate);
    PlayingTone playing{std::move(system), nullptr, nullptr};
    playing.device = playing.system->createSoundDevice("");
    playing.device->setCooperativeLevel(1, kCooperativeNormal);
    // Static, volume control, global focus: the buffer description of the
    // program's own channels.
    BufferDescription description{0x80E2, 0};
    WaveFormat format{};
    playing.buffer = playing.device->createSoundBufferFromFile(path, description, format);
    playing.buffer->play(kPlayLooping);
    playing.buffer->setVolume(volume);
    playing.device->commit();
    return playing;
}

}  // namespace lullabrook::bench
