#pragma once

#include "sound/SoundSystem.h"

#include <memory>

namespace lullabrook {

// Creates the real root object on the backend that suits the session: the
// native one (a libpulse stream) whenever a PulseAudio-compatible server
// answers (PulseAudio, PipeWire's pulse server), unless SDL_AUDIODRIVER is
// set, which asks for SDL; SDL2 otherwise. Throws RuntimeError when no
// backend can start.
std::shared_ptr<SoundSystem> createSoundSystem();

}  // namespace lullabrook
