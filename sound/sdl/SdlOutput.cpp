#include "sound/sdl/SdlOutput.h"

#include "platform/RuntimeError.h"

#include <span>
#include <utility>

namespace lullabrook {

SdlOutput::SdlOutput(std::shared_ptr<SdlAudio> audio, MixFeed& feed)
    : m_audio(std::move(audio)), m_feed(feed) {}

SdlOutput::~SdlOutput() {
    close();
}

SDL_AudioSpec SdlOutput::mixSpec(SDL_AudioCallback callback, void* user) {
    SDL_AudioSpec spec{};
    spec.freq = kMixRate;
    spec.format = AUDIO_F32SYS;
    spec.channels = 1;
    spec.samples = kDeviceFrames;
    spec.callback = callback;
    spec.userdata = user;
    return spec;
}

// SDL's audio thread. No locks, no allocation, no I/O.
void SdlOutput::audioCallback(void* user, Uint8* stream, int length) {
    static_cast<SdlOutput*>(user)->m_feed.render(
        std::span(reinterpret_cast<float*>(stream), static_cast<std::size_t>(length) / sizeof(float)));
}

bool SdlOutput::open() {
    // The sink may have gone while the device was closed; SDL's drivers must
    // not meet a server without one (see SdlAudio::serverWithoutOutput).
    if (SdlAudio::serverWithoutOutput())
        return false;
    const SDL_AudioSpec wanted = mixSpec(&SdlOutput::audioCallback, this);
    SDL_AudioSpec obtained{};
    std::lock_guard sdl(SdlAudio::lock());
    // Name NULL: the default output, followed when the user changes it.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_device == 0)
        return false;
    if (const char* driver = SDL_GetCurrentAudioDriver())
        m_name = std::string("SDL ") + driver;
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void SdlOutput::close() {
    if (m_device == 0)
        return;
    std::lock_guard sdl(SdlAudio::lock());
    // Waits for a running callback to return; after it the feed's mixer
    // state belongs to the keeper's thread until the next open.
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
}

bool SdlOutput::lost() {
    if (m_device == 0)
        return false;
    std::lock_guard sdl(SdlAudio::lock());
    // The device was lost (server gone, hardware removed).
    return SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED;
}

bool SdlOutput::restart() {
    return m_audio->restart();
}

void SdlOutput::checkDefaultOutput() {
    const SDL_AudioSpec wanted = mixSpec(
        [](void*, Uint8* stream, int length) { SDL_memset(stream, 0, static_cast<std::size_t>(length)); },
        nullptr);
    SDL_AudioSpec obtained{};
    std::lock_guard sdl(SdlAudio::lock());
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0)
        throw RuntimeError(ErrorNumber::DeviceUnavailable,
                           std::string("Sound device unavailable: ") + SDL_GetError());
    SDL_CloseAudioDevice(device);
}

}  // namespace lullabrook
