#pragma once

#include "sound/engine/SoundEngine.h"
#include "sound/SoundSystem.h"

#include <memory>
#include <string>

namespace lullabrook {

// The default output device of the real sound layer, on any backend: its
// buffers are voices of one SoundEngine, which plays through the output the
// factory makes.
class EngineSoundDevice final : public SoundDevice {
public:
    explicit EngineSoundDevice(const SoundEngine::OutputFactory& makeOutput);

    void commit() override;
    // Checks the window handle and the level as the program hands them over;
    // no backend needs either, so neither is kept.
    void setCooperativeLevel(WindowHandle window, std::int32_t level) override;
    std::shared_ptr<SoundBuffer> createSoundBufferFromFile(const std::string& path,
                                                           BufferDescription& description,
                                                           WaveFormat& format) override;

private:
    std::shared_ptr<SoundEngine> m_engine;
};

}  // namespace lullabrook
