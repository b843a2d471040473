#pragma once

#include <chrono>
#include <string>
#include <vector>

// A look at the session's PulseAudio server (PipeWire's PulseAudio service
// answers the same way) before any sound library talks to it: whether a
// server answers, and which outputs it offers. The answer decides whether
// an output can be opened at all; it plays nothing and keeps no
// connection.

namespace lullabrook {

// One output device of the server (a sink).
struct PulseSink {
    std::string name;         // the server's identifier, "alsa_output.pci-0000_00_1f.3.analog-stereo"
    std::string description;  // for people, "Built-in Audio Analog Stereo"
};

// What the server said. When it did not answer, every field but failure is
// empty.
struct PulseServerState {
    bool answered = false;      // a server accepted the connection and answered in time
    std::string serverName;     // "pulseaudio", "PulseAudio (on PipeWire 0.3.65)"
    std::string defaultSink;    // empty: the server names no default output
    std::string defaultSource;  // empty: the server names no default input
    std::vector<PulseSink> sinks;
    // Why no server answered, as one short phrase for an error message:
    // libpulse's own words ("Connection refused", "Access denied") or "no
    // answer within 1000 ms"; empty when it answered.
    std::string failure;

    // At least one output, and a default one to play to.
    [[nodiscard]] bool hasOutput() const { return !sinks.empty() && !defaultSink.empty(); }
};

// Connects to the server that the client library finds on its own
// (PULSE_SERVER, the client configuration, the session's socket), never
// starting one, asks for the server's information and its outputs, and
// disconnects. A server that does not answer within timeout counts as no
// server. Blocks the calling thread for at most about timeout; any thread may
// call it, and calls on two threads do not interfere.
PulseServerState probePulseServer(std::chrono::milliseconds timeout);

}  // namespace lullabrook
