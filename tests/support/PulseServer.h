#pragma once

#include "tests/support/SoundServer.h"

namespace lullabrook::test {

// A private PulseAudio server (one process, no configuration files), with
// the null sink loaded at its start.
class PulseServer : public SoundServer {
public:
    // Whether pulseaudio, pactl and parec are installed.
    static bool installed();

    // Starts the server and waits until it answers; throws std::runtime_error
    // when it does not come up in time.
    PulseServer();
    explicit PulseServer(Options options);

private:
    void launch() override;
    bool launchLoadsSink() const override { return true; }
};

}  // namespace lullabrook::test
