#pragma once

#include "sound/sdl/SdlAudio.h"
#include "sound/SoundSystem.h"

#include <memory>
#include <string>

namespace lullabrook {

// The root object of the SDL2 backend: SDL's audio subsystem, the count of
// its devices, and devices whose engine plays through an SdlOutput.
class SdlSoundSystem final : public SoundSystem {
public:
    // Throws RuntimeError DeviceUnavailable when SDL's audio cannot start.
    SdlSoundSystem();

    std::shared_ptr<SoundDevice> createSoundDevice(const std::string& deviceId) override;
    std::int32_t deviceCount() override;

private:
    std::shared_ptr<SdlAudio> m_audio;
};

// Creates the real root object on SDL2, whatever the session. Throws
// RuntimeError when the audio subsystem cannot start. Asks the PulseAudio
// server, if one answers, whether it has an output before SDL's audio
// starts.
std::shared_ptr<SoundSystem> createSdlSoundSystem();

}  // namespace lullabrook
