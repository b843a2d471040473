#pragma once

#include "sound/mix/MixRenderer.h"
#include "sound/mix/StreamRenderer.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;

// One playback stream of the whole mix on the session's PulseAudio server
// (or PipeWire's pulse server), through libpulse's threaded main loop. It
// keeps about a second queued in the server, so that libpulse wakes about
// twice a second, and on every change of the controls rewrites the queue
// from just past the server's read index (StreamRenderer), so that a change
// is heard within a few tens of milliseconds all the same.
//
// The stream: 22050 Hz mono S16LE (a null sink at that rate records it bit
// for bit), named for the program, with its icon and media role, on the
// default sink and free to be moved (so the default sink is followed).
// Buffer attributes: tlength 1 s, minreq 495 ms, prebuf 10 ms, without
// ADJUST_LATENCY: the server then asks the sink for a latency of
// tlength - 2 x minreq = 10 ms (PipeWire: a node latency of 10 ms, so a
// graph quantum of at most that), and sends a request for more data each
// time 495 ms have been played.
//
// Threads: open() and the destructor on the caller's thread (the sound
// layer's service thread); changed() and failed() from any thread; the
// source's calls and all the rendering on libpulse's main-loop thread.

namespace lullabrook {

class PulseStream {
public:
    // What the stream plays, asked on the main-loop thread. Never blocks.
    class Source {
    public:
        virtual ~Source() = default;
        // Copies the newest controls into out when they changed since the
        // last call (or on the first call); false when they did not.
        virtual bool newest(MixSnapshot& out) = 0;
        // The queue now ends with generation's controls, audible or not at
        // its end.
        virtual void rendered(std::uint64_t generation, bool audible) = 0;
        // The server took frames more (it asked for them): the stream moves.
        virtual void progressed(std::uint64_t frames) = 0;
    };

    // Where one generation of the controls took effect in the stream.
    // Positions are frames from the stream's start.
    struct Effect {
        std::uint64_t generation = 0;
        std::uint64_t position = 0;
        std::uint64_t readIndex = 0;  // the server's read index the rewrite started from
        std::uint64_t queueEnd = 0;   // the end of the queue before the rewrite
    };

    // Buffer attributes in frames at kMixRate.
    static constexpr std::uint32_t kTargetFrames = kMixRate;                // tlength: 1 s
    static constexpr std::uint32_t kRequestFrames = kMixRate * 495 / 1000;  // minreq: 495 ms
    static constexpr std::uint32_t kPrebufFrames = kMixRate / 100;          // prebuf: 10 ms
    // The sink latency the stream asks for (tlength - 2 x minreq): 10 ms
    // (222 frames). The sink plays what it has taken from the read index up
    // to this much later, so it is part of what a listener waits for.
    static constexpr std::uint32_t kSinkLatencyFrames = kTargetFrames - 2 * kRequestFrames;
    // A rewrite starts this far past the server's read index: 10 ms, the
    // time for the written data to reach the server with room to spare, and
    // beyond that the sink's latency (the larger of kSinkLatencyFrames and
    // what the server configured): while the rewrite is on its way the sink
    // may take one more piece of at most that from the read index
    // (PulseAudio's sink renders up to its latency ahead; PipeWire's graph
    // takes a quantum ahead of the read index it reports, and its quantum is
    // at most the shortest latency a stream asks for).
    static constexpr std::uint32_t kMarginFrames = kMixRate / 100;
    // At most one rewrite per this interval; the first change after a quiet
    // spell is rewritten at once.
    static constexpr std::chrono::milliseconds kRewriteInterval{100};
    // Longest wait for the server to accept the connection and the stream.
    static constexpr std::chrono::milliseconds kOpenTimeout{1500};
    // Effects kept for the tests (the oldest are overwritten).
    static constexpr std::size_t kEffectLog = 1024;

    // Connects and starts playing from state under the source's newest
    // controls; nullptr when no server answers in time or it refuses the
    // stream. The source must outlive the stream.
    static std::unique_ptr<PulseStream> open(Source& source, const MixState& state);
    // Stops the main loop (after it nothing of the stream calls the source)
    // and disconnects. Never waits for the server.
    ~PulseStream();
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    // New controls were published: the queue is rewritten (coalesced).
    void changed();
    // The connection or the stream failed, the server went away, or a write
    // to it failed.
    [[nodiscard]] bool failed() const { return m_failed.load(std::memory_order_acquire); }
    // How many writes to the server failed, and why the first one did.
    [[nodiscard]] std::uint32_t writeFailures() const { return m_writeFailures.load(std::memory_order_relaxed); }
    [[nodiscard]] const char* writeError() const;
    // The mixer's state about where the server has played to (the last read
    // index it reported, or a second before the queue's end when that is
    // later), where a next stream goes on from, so positions never jump
    // back by more than the error of that estimate.
    void stateAtReadIndex(MixState& out);
    // Where each generation took effect, oldest first (at most kEffectLog).
    std::vector<Effect> effects();

private:
    explicit PulseStream(Source& source);

    bool connect(const MixState& state);
    bool waitUntil(bool (PulseStream::*done)(), std::chrono::steady_clock::time_point deadline);
    bool contextReady();
    bool streamReady();

    void write(std::size_t bytes);
    bool writeRendered(std::uint64_t from, std::uint64_t frames, bool absolute);
    void scheduleRewrite();
    void requestTiming();
    bool rewrite();
    void writeFailed();
    void log(const Effect& effect);

    static void contextState(pa_context* context, void* self);
    static void streamState(pa_stream* stream, void* self);
    static void streamWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void timingDone(pa_stream* stream, int success, void* self);

    Source& m_source;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    pa_time_event* m_rewriteTimer = nullptr;
    std::atomic<bool> m_failed{false};
    std::atomic<std::uint32_t> m_writeFailures{0};
    std::atomic<int> m_firstWriteError{0};  // libpulse's error code

    // Main-loop thread (or under its lock).
    StreamRenderer m_renderer{kTargetFrames * 2};
    std::unique_ptr<MixSnapshot> m_controls = std::make_unique<MixSnapshot>();
    bool m_changePending = false;   // a change waits for its rewrite
    bool m_timingInFlight = false;  // a timing request is on its way
    bool m_timerArmed = false;
    std::chrono::steady_clock::time_point m_lastRewrite{};
    std::uint64_t m_readIndex = 0;       // frames, as the server last reported
    std::uint64_t m_playedEstimate = 0;  // frames the server has played at least, about
    std::array<Effect, kEffectLog> m_effects{};
    std::size_t m_effectCount = 0;
};

}  // namespace lullabrook
