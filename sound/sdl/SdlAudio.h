#pragma once

#include <mutex>
#include <string>

namespace lullabrook {

// SDL's audio subsystem, started while any object of the SDL backend lives.
// When the sound server has no output it stays stopped: there is no device
// to count or open, and the device keeper starts it once there is one.
class SdlAudio {
public:
    // Throws RuntimeError DeviceUnavailable when SDL's audio cannot start.
    SdlAudio();
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Every SDL audio call outside the audio callback holds this lock: SDL
    // does not promise that its audio functions may be called from two
    // threads.
    static std::mutex& lock();

    // description followed by why no sound server answered, when none did
    // as SDL's audio started ("...; no sound server answered: Connection
    // refused"): SDL's own errors name only the driver that failed. Any
    // thread.
    [[nodiscard]] std::string withServerCause(std::string description) const;

    // Whether SDL's audio has started. Any thread.
    [[nodiscard]] bool running() const;

    // Whether the session's sound server answers and has no output to play
    // to, in which case no SDL device may be opened: SDL 2.26's PulseAudio
    // driver crashes on such a server and its PipeWire driver waits for a
    // default sink for ever. False when no server answers through the pulse
    // protocol (SDL then goes on as it would anyway) or when SDL was told to
    // use a driver that plays through neither. Asks the server (for up to a
    // second); any thread, without the SDL lock.
    static bool serverWithoutOutput();

    // Starts SDL's driver afresh: after a loss (the sound server may have
    // restarted, and SDL's driver keeps its connection to the old one), or
    // for the first time. False when the server still has no output, or the
    // driver did not start. The keeper's thread only; the look at the
    // server is made without the SDL lock, so the user-interface thread
    // never waits for it.
    bool restart();

private:
    void startedLocked();

    bool m_started = false;  // under lock()
    // Set by the constructor only: why no sound server answered then, or
    // empty.
    std::string m_noServer;
};

}  // namespace lullabrook
