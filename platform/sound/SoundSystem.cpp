#include "platform/sound/SoundSystem.h"

namespace lullabrook {

// The choice of backend. SDL2 plays everywhere for now; this is where a
// native backend for a Pulse-compatible server goes, taken whenever such a
// server answers unless SDL_AUDIODRIVER asks for SDL.
std::shared_ptr<SoundSystem> createSoundSystem() {
    return createSdlSoundSystem();
}

}  // namespace lullabrook
