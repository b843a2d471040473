#pragma once

#include "platform/sound/SoundEngine.h"
#include "platform/sound/SoundSystem.h"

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
    void setCooperativeLevel(WindowHandle window, std::int32_t level) override;
    std::shared_ptr<SoundBuffer> createSoundBufferFromFile(const std::string& path,
                                                           BufferDescription& description,
                                                           WaveFormat& format) override;

private:
    std::shared_ptr<SoundEngine> m_engine;
    WindowHandle m_window = 0;
    std::int32_t m_level = 0;
};

}  // namespace lullabrook
