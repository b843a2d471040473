#pragma once

#include "sound/engine/SoundEngine.h"
#include "sound/SoundSystem.h"

#include <cstdint>
#include <memory>

namespace lullabrook {

// One static buffer of the real sound layer: a voice of the engine's mixer.
// Checks each call and hands it to the engine's pending table.
class EngineSoundBuffer final : public SoundBuffer {
public:
    // flags: the buffer description's; bytes: the recording's size in the
    // buffer's own format (16-bit mono).
    EngineSoundBuffer(std::shared_ptr<SoundEngine> engine, std::uint32_t voice, std::uint32_t flags,
                      std::uint32_t bytes);

    void play(std::int32_t flags) override;
    void stop() override;
    void setCurrentPosition(std::int32_t position) override;
    void setVolume(std::int32_t volume) override;

private:
    std::shared_ptr<SoundEngine> m_engine;
    std::uint32_t m_voice;
    std::uint32_t m_flags;
    std::uint32_t m_bytes;
};

}  // namespace lullabrook
