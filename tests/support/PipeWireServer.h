#pragma once

#include "tests/support/SoundServer.h"

namespace lullabrook::test {

// A private PipeWire: the daemon, its session manager (WirePlumber) and its
// pulse server (pipewire-pulse), with the configuration in pipewire/ beside
// this file and nothing of the machine's (no devices, no D-Bus, no stored
// state). The graph runs at the sink's rate, so nothing is resampled (a
// desktop's graph runs at 48 kHz and resamples a 22050 Hz stream); the
// null sink is loaded through the pulse server (module-null-sink), as on
// PulseAudio. Clients reach it through PULSE_SERVER; PipeWire's own clients
// through PIPEWIRE_RUNTIME_DIR, which clientEnvironment() sets too.
//
// What a client sees differently from PulseAudio:
// - The graph runs in quanta (512 frames, 23 ms, unless a stream asks for
//   less): the sink renders, and its monitor delivers, a quantum at a time.
// - The pulse server keeps no audio once the graph has taken it: data
//   written behind the read index (PA_SEEK_RELATIVE_ON_READ or an absolute
//   seek into the past) is dropped, where PulseAudio rewinds the sink.
// - A null sink reports a latency of 0, configured 0: its monitor delivers
//   each quantum when it is heard (the server's own stream timing agrees
//   within a millisecond), where PulseAudio's renders its latency ahead.
// - Three processes make the server: stop() and freeze() reach all of them;
//   pid() is the pulse server's.
class PipeWireServer : public SoundServer {
public:
    // Whether pipewire, pipewire-pulse, wireplumber, pactl and parec are
    // installed.
    static bool installed();

    // Starts the server and waits until it answers and the sink is its
    // default; throws std::runtime_error when it does not come up in time.
    PipeWireServer();
    explicit PipeWireServer(Options options);

    std::vector<std::string> clientEnvironment() const override;
    void exportToThisProcess() const override;

private:
    void launch() override;
    bool launchLoadsSink() const override { return false; }
    std::string configFolder() const { return folder() + "/config"; }
};

}  // namespace lullabrook::test
