#pragma once

#include "sound/engine/AudioOutput.h"
#include "sound/engine/MixFeed.h"
#include "sound/pulse/PulseStream.h"

#include <memory>

namespace lullabrook {

// The native backend: the mix as one PulseStream on the session's
// PulseAudio server or PipeWire's pulse server, which keeps a second queued
// and rewrites it on every change. Every call comes from the device
// keeper's thread; the stream's main-loop thread reads the feed.
class PulseOutput final : public AudioOutput, private PulseStream::Source {
public:
    explicit PulseOutput(MixFeed& feed);
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    bool open() override;
    void close() override;
    bool lost() override;
    void published() override;
    // libpulse reports the end of the connection (context failed or
    // terminated) and of the stream (stream failed) by itself; a stream
    // whose server stopped answering while its connection stands is kept,
    // and plays on when the server goes on.
    bool reportsLosses() const override { return true; }
    // One data request plus the sink's latency: 495 + 10 ms.
    std::chrono::milliseconds startGrace() const override {
        return std::chrono::milliseconds((PulseStream::kRequestFrames + PulseStream::kSinkLatencyFrames) * 1000 /
                                         kMixRate);
    }
    // Each open connects afresh, so a restarted server is found anyway:
    // true when a server answers with an output to play to.
    bool restart() override;
    [[nodiscard]] const char* name() const override { return "PulseAudio native"; }

    // The open stream, for the tests (where each generation took effect);
    // nullptr while closed.
    PulseStream* stream() { return m_stream.get(); }

private:
    // PulseStream::Source, on the stream's main-loop thread.
    bool newest(MixSnapshot& out) override;
    void rendered(std::uint64_t generation, bool audible) override;
    void progressed(std::uint64_t frames) override;

    MixFeed& m_feed;
    std::unique_ptr<PulseStream> m_stream;
    std::uint64_t m_handed = 0;  // main-loop thread: the generation newest() last handed out
    bool m_handedAny = false;
    bool m_writeFailureLogged = false;  // keeper's thread
};

}  // namespace lullabrook
