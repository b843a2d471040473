#pragma once

#include <chrono>
#include <optional>

namespace lullabrook {

// One way of playing the mix: a backend (SDL2, the native PulseAudio
// stream). An output is made with the engine's MixFeed and reads the mix
// from it; the device keeper drives it, from its service thread only, so no
// call here ever runs on the user-interface thread and each may wait for
// the sound server.
class AudioOutput {
public:
    using Clock = std::chrono::steady_clock;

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
    // Returns when the keeper should call again even without a new snapshot
    // (for a rewrite held back to coalesce changes), or nothing.
    virtual std::optional<Clock::time_point> published(Clock::time_point now) {
        (void)now;
        return std::nullopt;
    }
    // Starts the connection or the driver afresh, after a loss (the server
    // may have restarted) or when an open failed. False when that failed
    // too, or when the server has no output to play to.
    virtual bool restart() = 0;
    // The backend's name for logs and tests: "SDL pulseaudio", ...
    [[nodiscard]] virtual const char* name() const = 0;
};

}  // namespace lullabrook
