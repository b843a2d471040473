#pragma once

#include "sound/SoundSystem.h"

#include <memory>
#include <string>

namespace lullabrook {

// The root object of the native backend: devices whose engine plays through
// a PulseOutput, on the session's PulseAudio server or PipeWire's pulse
// server, and the count of that server's outputs.
class PulseSoundSystem final : public SoundSystem {
public:
    std::shared_ptr<SoundDevice> createSoundDevice(const std::string& deviceId) override;
    // The server's sinks when it names a default one; 0 when it has none or
    // does not answer.
    std::int32_t deviceCount() override;
};

// Creates the real root object on the native backend, whatever the
// session: the mix as one libpulse stream on the server the client library
// finds (PULSE_SERVER, the session's socket). It never fails to start; a
// server that does not answer is waited for as one that went away.
std::shared_ptr<SoundSystem> createPulseSoundSystem();

}  // namespace lullabrook
