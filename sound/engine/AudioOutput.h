#pragma once

#include <chrono>

namespace lullabrook {

// One way of playing the mix: a backend (SDL2, the native PulseAudio
// stream). An output is made with the engine's MixFeed and reads the mix
// from it; the device keeper drives it, from its service thread only, so no
// call here ever runs on the user-interface thread and each may wait for
// the sound server.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Opens the stream to the default output and starts it: from now on the
    // output renders the feed's newest snapshot and reports its progress.
    // False when no output can be opened now (no server, no sink); the
    // keeper tries again later.
    virtual bool open() = 0;
    // Stops and closes the stream. When it returns nothing of the output
    // touches the feed any more (its render thread has let go of the mixer
    // state). Harmless when nothing is open.
    virtual void close() = 0;
    // Whether the open stream has been lost: the server went away or the
    // stream died. The keeper then closes it and opens anew.
    virtual bool lost() = 0;
    // A new snapshot was published since the last call (one call for any
    // number of commits in between), while the stream is open. A pushing
    // output rewrites what it has queued; a pulling one has nothing to do.
    virtual void published() {}
    // Whether the output notices the loss of its server or its stream by
    // itself (lost() says so). The keeper takes an output that does not as
    // lost when its progress stands still; one that does keeps its stream
    // through a server that stops answering for a while.
    virtual bool reportsLosses() const = 0;
    // How long after an open the stream may take to start taking audio
    // beyond the keeper's stall timeout: one data request of the stream
    // plus the sink's latency. Only for an output that does not report its
    // losses.
    virtual std::chrono::milliseconds startGrace() const = 0;
    // Starts the connection or the driver afresh, after a loss (the server
    // may have restarted) or when an open failed. False when that failed
    // too, or when the server has no output to play to.
    virtual bool restart() = 0;
    // The backend's name for logs and tests: "SDL pulseaudio", ...
    [[nodiscard]] virtual const char* name() const = 0;
};

}  // namespace lullabrook
