#include "sound/BackendChoice.h"

#include "sound/pulse/PulseProbe.h"
#include "sound/pulse/PulseSoundSystem.h"
#include "sound/sdl/SdlSoundSystem.h"

#include <chrono>
#include <cstdlib>

namespace lullabrook {
namespace {

using namespace std::chrono_literals;

// Longest wait for the server's answer at start-up: a local server answers
// within milliseconds, and one that takes longer counts as none.
constexpr auto kProbeTimeout = 1000ms;

}  // namespace

// The choice of backend. SDL_AUDIODRIVER (any value) asks for SDL, so that
// users and tests can force it; else the native stream whenever a
// Pulse-compatible server answers, and SDL where none does (ALSA alone,
// another sound server).
std::shared_ptr<SoundSystem> createSoundSystem() {
    if (const char* driver = std::getenv("SDL_AUDIODRIVER"); driver && *driver)
        return createSdlSoundSystem();
    if (probePulseServer(kProbeTimeout).answered)
        return createPulseSoundSystem();
    return createSdlSoundSystem();
}

}  // namespace lullabrook
