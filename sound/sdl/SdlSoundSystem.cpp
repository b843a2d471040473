#include "sound/sdl/SdlSoundSystem.h"

#include "platform/RuntimeError.h"
#include "sound/engine/EngineSoundDevice.h"
#include "sound/sdl/SdlOutput.h"

#include <SDL.h>

namespace lullabrook {

SdlSoundSystem::SdlSoundSystem() : m_audio(std::make_shared<SdlAudio>()) {}

std::shared_ptr<SoundDevice> SdlSoundSystem::createSoundDevice(const std::string& deviceId) {
    if (!deviceId.empty())
        throw RuntimeError(ErrorNumber::DeviceUnavailable, "Sound device unavailable: " + deviceId);
    // A sound server without an output is a sound system all the same: the
    // device is made, and the count of devices says there is none.
    if (m_audio->running()) {
        try {
            SdlOutput::checkDefaultOutput();
        } catch (const RuntimeError& error) {
            throw RuntimeError(error.number(), m_audio->withServerCause(error.description()));
        }
    }
    return std::make_shared<EngineSoundDevice>(
        [audio = m_audio](MixFeed& feed) { return std::make_unique<SdlOutput>(audio, feed); });
}

std::int32_t SdlSoundSystem::deviceCount() {
    if (!m_audio->running())
        return 0;
    std::lock_guard lock(SdlAudio::lock());
    const int count = SDL_GetNumAudioDevices(0);
    // -1: the driver cannot list its devices, but it is up and its default
    // output works.
    return count < 0 ? 1 : count;
}

std::shared_ptr<SoundSystem> createSdlSoundSystem() {
    return std::make_shared<SdlSoundSystem>();
}

}  // namespace lullabrook
