#include "sound/sdl/SdlAudio.h"

#include "platform/RuntimeError.h"
#include "sound/pulse/PulseProbe.h"
#include "product/Product.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace lullabrook {
namespace {

using namespace std::chrono_literals;

// Longest wait for the PulseAudio server's answer before SDL's audio starts.
// A local server answers within milliseconds; one that takes longer counts
// as none, and SDL then tries its drivers as it would without a look.
constexpr auto kPulseProbeTimeout = 1000ms;

// The audio driver SDL chose when it started (pulseaudio, pipewire, alsa
// ...); a restart of the driver after a loss asks for the same one, so that
// a sound server going away does not leave us on a lesser fallback. Under
// SdlAudio::lock().
std::string& chosenDriver() {
    static std::string name;
    return name;
}

// Whether SDL may try its PulseAudio or its PipeWire driver: always, unless
// SDL_AUDIODRIVER names drivers (a comma-separated list) and none of them
// is one of those.
bool sdlMayUseSoundServer() {
    const char* requested = std::getenv("SDL_AUDIODRIVER");
    if (!requested || !*requested)
        return true;
    std::string_view list(requested);
    const auto startsWith = [](std::string_view name, std::string_view prefix) {
        return name.size() >= prefix.size() &&
               SDL_strncasecmp(name.data(), prefix.data(), prefix.size()) == 0;
    };
    for (;;) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        if (startsWith(name, "pulse") || startsWith(name, "pipewire"))
            return true;
        if (comma == std::string_view::npos)
            return false;
        list.remove_prefix(comma + 1);
    }
}

// A server that answers without an output to play to, or without the
// default source SDL's PulseAudio driver reads.
bool withoutOutput(const PulseServerState& server) {
    return server.answered && (!server.hasOutput() || server.defaultSource.empty());
}

}  // namespace

std::mutex& SdlAudio::lock() {
    static std::mutex lock;
    return lock;
}

// SDL 2.26's PulseAudio driver reads the server's default sink and default
// source names without looking whether there are any, and crashes on a
// server that has no output (it names neither then); its PipeWire driver
// opens a device by waiting for the default sink, for ever when there is
// none. So before SDL's audio starts, and before each device opens, ask the
// server ourselves, through its pulse protocol (PipeWire's pulse server
// answers for the same graph). A server with a sink always names that sink's
// monitor as its default source.
bool SdlAudio::serverWithoutOutput() {
    return sdlMayUseSoundServer() && withoutOutput(probePulseServer(kPulseProbeTimeout));
}

SdlAudio::SdlAudio() {
    {
        std::lock_guard guard(lock());
        // The program has its own signal handling; the stream is named after it.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_APP_NAME, std::string(product::kTitle).c_str(),
                                SDL_HINT_DEFAULT);
        SDL_SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Ambient mix", SDL_HINT_DEFAULT);
    }
    // One look at the server serves both the decision and, should SDL's
    // audio not start, the cause in the error.
    const std::optional<PulseServerState> server =
        sdlMayUseSoundServer() ? std::optional(probePulseServer(kPulseProbeTimeout)) : std::nullopt;
    if (server && withoutOutput(*server))
        return;
    if (server && !server->answered)
        m_noServer = "no sound server answered: " + server->failure;
    std::lock_guard guard(lock());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw RuntimeError(ErrorNumber::DeviceUnavailable,
                           withServerCause(std::string("Sound output unavailable: ") + SDL_GetError()));
    startedLocked();
}

SdlAudio::~SdlAudio() {
    std::lock_guard guard(lock());
    if (m_started)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlAudio::withServerCause(std::string description) const {
    if (!m_noServer.empty())
        description += "; " + m_noServer;
    return description;
}

bool SdlAudio::running() const {
    std::lock_guard guard(lock());
    return m_started;
}

bool SdlAudio::restart() {
    if (serverWithoutOutput())
        return false;
    std::lock_guard guard(lock());
    if (!m_started) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        startedLocked();
        return true;
    }
    SDL_AudioQuit();
    return SDL_AudioInit(chosenDriver().empty() ? nullptr : chosenDriver().c_str()) == 0;
}

void SdlAudio::startedLocked() {
    m_started = true;
    if (const char* driver = SDL_GetCurrentAudioDriver(); driver && chosenDriver().empty())
        chosenDriver() = driver;
}

}  // namespace lullabrook
