#include "sound/pulse/PulseStream.h"

#include "product/Product.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <string>

namespace lullabrook {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kFrameBytes = sizeof(std::int16_t);
// Beyond this age (microseconds) the read index's timestamp is taken as
// wrong rather than as a server that took that long to answer.
constexpr pa_usec_t kMaxAnswerAge = 200000;
// Beyond this configured latency of the sink (microseconds) the figure is
// taken as wrong: a rewrite goes no further past the read index for it.
constexpr pa_usec_t kMaxSinkLatency = 200000;

// The main loop's lock, held for a scope.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
    ~LoopLock() { pa_threaded_mainloop_unlock(m_loop); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

pa_proplist* programProperties() {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, std::string(product::kTitle).c_str());
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, std::string(product::kApplicationId).c_str());
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "lullabrook");
    return properties;
}

}  // namespace

PulseStream::PulseStream(Source& source) : m_source(source) {}

std::unique_ptr<PulseStream> PulseStream::open(Source& source, const MixState& state) {
    std::unique_ptr<PulseStream> stream(new PulseStream(source));
    if (!stream->connect(state))
        return nullptr;
    return stream;
}

PulseStream::~PulseStream() {
    if (!m_loop)
        return;
    // After the stop the main-loop thread has ended: nothing below runs a
    // callback, and nothing of the stream touches the source any more.
    pa_threaded_mainloop_stop(m_loop);
    if (m_stream) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
    }
    if (m_context) {
        if (m_rewriteTimer)
            pa_threaded_mainloop_get_api(m_loop)->time_free(m_rewriteTimer);
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    pa_threaded_mainloop_free(m_loop);
}

bool PulseStream::contextReady() {
    return pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

bool PulseStream::streamReady() {
    return pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

// Waits on the main loop's condition (its lock held) until done or failed;
// a timer of the main loop's own wakes the wait at the deadline.
bool PulseStream::waitUntil(bool (PulseStream::*done)(), Clock::time_point deadline) {
    struct Alarm {
        pa_threaded_mainloop* loop;
        bool rang = false;
    } alarm{m_loop};
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    pa_time_event* timer = pa_context_rttime_new(
        m_context, pa_rtclock_now() + static_cast<pa_usec_t>(std::max<std::int64_t>(left.count(), 0)),
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user) {
            auto* a = static_cast<Alarm*>(user);
            a->rang = true;
            pa_threaded_mainloop_signal(a->loop, 0);
        },
        &alarm);
    bool ok = false;
    for (;;) {
        if ((this->*done)()) {
            ok = true;
            break;
        }
        if (m_failed.load(std::memory_order_relaxed) || alarm.rang)
            break;
        pa_threaded_mainloop_wait(m_loop);
    }
    pa_threaded_mainloop_get_api(m_loop)->time_free(timer);
    return ok;
}

bool PulseStream::connect(const MixState& state) {
    const auto deadline = Clock::now() + kOpenTimeout;
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return false;
    pa_proplist* properties = programProperties();
    const std::string name(product::kTitle);
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), name.c_str(), properties);
    pa_proplist_free(properties);
    if (!m_context)
        return false;
    pa_context_set_state_callback(m_context, &PulseStream::contextState, this);
    // No autospawn: the session's server or none. PULSE_SERVER, when set,
    // names the server.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    if (pa_threaded_mainloop_start(m_loop) < 0)
        return false;

    LoopLock lock(m_loop);
    if (!waitUntil(&PulseStream::contextReady, deadline))
        return false;

    m_source.newest(*m_controls);
    m_renderer.reset(0, state, *m_controls);
    log({m_controls->generation, 0, 0, 0});
    m_source.rendered(m_controls->generation, m_renderer.audible());

    const pa_sample_spec spec{PA_SAMPLE_S16LE, kMixRate, 1};
    pa_proplist* streamProperties = pa_proplist_new();
    pa_proplist_sets(streamProperties, PA_PROP_MEDIA_ROLE, "music");
    pa_proplist_sets(streamProperties, PA_PROP_MEDIA_ICON_NAME, "lullabrook");
    m_stream = pa_stream_new_with_proplist(m_context, "Ambient mix", &spec, nullptr, streamProperties);
    pa_proplist_free(streamProperties);
    if (!m_stream)
        return false;
    m_rewriteTimer = pa_context_rttime_new(
        m_context, PA_USEC_INVALID,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
            auto* stream = static_cast<PulseStream*>(self);
            stream->m_timerArmed = false;
            stream->requestTiming();
        },
        this);
    pa_stream_set_state_callback(m_stream, &PulseStream::streamState, this);
    pa_stream_set_write_callback(m_stream, &PulseStream::streamWrite, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = kTargetFrames * kFrameBytes;
    attr.prebuf = kPrebufFrames * kFrameBytes;
    attr.minreq = kRequestFrames * kFrameBytes;
    attr.fragsize = static_cast<std::uint32_t>(-1);
    // The default sink (nullptr), and no flag that would pin the stream to
    // it: the server moves the stream when the user picks another default.
    // No ADJUST_LATENCY: the sink's latency follows from tlength and minreq.
    if (pa_stream_connect_playback(m_stream, nullptr, &attr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
        return false;
    return waitUntil(&PulseStream::streamReady, deadline);
}

void PulseStream::contextState(pa_context* context, void* self) {
    auto* stream = static_cast<PulseStream*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
        stream->m_failed.store(true, std::memory_order_release);
    pa_threaded_mainloop_signal(stream->m_loop, 0);
}

void PulseStream::streamState(pa_stream* s, void* self) {
    auto* stream = static_cast<PulseStream*>(self);
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        stream->m_failed.store(true, std::memory_order_release);
    pa_threaded_mainloop_signal(stream->m_loop, 0);
}

void PulseStream::streamWrite(pa_stream*, std::size_t bytes, void* self) {
    static_cast<PulseStream*>(self)->write(bytes);
}

// Main-loop thread: the server asks for bytes more; they are rendered on
// from the queue's end and appended.
void PulseStream::write(std::size_t bytes) {
    const std::size_t frames = bytes / kFrameBytes;
    m_source.progressed(frames);
    if (!writeRendered(m_renderer.end(), frames, false))
        return;
    // The server asks to keep about tlength queued, so it has played about
    // up to a second before the queue's end: where a next stream goes on
    // from. Only an estimate (PipeWire may hold more), so it never moves
    // where a rewrite may start: that follows the read index the server
    // reports, and the checkpoint ring gives up its oldest on its own.
    const std::uint64_t end = m_renderer.end();
    if (end > kTargetFrames)
        m_playedEstimate = std::max<std::uint64_t>(m_playedEstimate, end - kTargetFrames);
    m_source.rendered(m_renderer.controls().generation, m_renderer.audible());
}

void PulseStream::changed() {
    LoopLock lock(m_loop);
    m_changePending = true;
    scheduleRewrite();
}

// Under the main loop's lock: the next rewrite at once after a quiet spell,
// else kRewriteInterval after the last one; none while a timing request is
// on its way (its answer looks for a newer change).
void PulseStream::scheduleRewrite() {
    if (!m_changePending || m_timingInFlight || m_timerArmed || !m_stream || failed())
        return;
    const auto due = m_lastRewrite + kRewriteInterval;
    const auto now = Clock::now();
    if (due <= now) {
        requestTiming();
        return;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(due - now);
    pa_context_rttime_restart(m_context, m_rewriteTimer,
                              pa_rtclock_now() + static_cast<pa_usec_t>(wait.count()));
    m_timerArmed = true;
}

void PulseStream::requestTiming() {
    if (!m_changePending || m_timingInFlight || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return;
    pa_operation* operation = pa_stream_update_timing_info(m_stream, &PulseStream::timingDone, this);
    if (!operation)
        return;
    pa_operation_unref(operation);
    m_timingInFlight = true;
}

void PulseStream::timingDone(pa_stream*, int success, void* self) {
    auto* stream = static_cast<PulseStream*>(self);
    stream->m_timingInFlight = false;
    // Without a usable read index the change waits: it is asked for again a
    // rewrite interval later, not at once (a server that keeps answering
    // so would otherwise be asked without end).
    if (!success || !stream->rewrite())
        stream->m_lastRewrite = Clock::now();
    stream->scheduleRewrite();
}

// Main-loop thread: a write to the server failed, so the stream no longer
// holds what the server plays. It is lost: the keeper opens a new one.
// Counted here, logged by the keeper's thread (this thread never logs).
void PulseStream::writeFailed() {
    if (m_writeFailures.fetch_add(1, std::memory_order_relaxed) == 0)
        m_firstWriteError.store(pa_context_errno(m_context), std::memory_order_relaxed);
    m_failed.store(true, std::memory_order_release);
}

const char* PulseStream::writeError() const {
    return pa_strerror(m_firstWriteError.load(std::memory_order_relaxed));
}

// Main-loop thread, with the server's fresh read index: everything from
// the read index + the margin on is rendered again under the newest
// controls and written over what was queued there. False when the read
// index was not to be trusted and nothing was done.
bool PulseStream::rewrite() {
    const pa_timing_info* timing = pa_stream_get_timing_info(m_stream);
    if (!timing || timing->read_index_corrupt)
        return false;
    m_changePending = false;
    m_lastRewrite = Clock::now();
    if (!m_source.newest(*m_controls))
        return true;
    m_readIndex = std::max<std::uint64_t>(
        m_readIndex, static_cast<std::uint64_t>(std::max<std::int64_t>(timing->read_index, 0)) / kFrameBytes);
    // Past the read index by the margin and the sink's latency (see
    // kMarginFrames): the server configures what the stream asks for, or
    // more on a sink that cannot go that low.
    const pa_usec_t configured = std::min(timing->configured_sink_usec, kMaxSinkLatency);
    std::uint64_t margin =
        kMarginFrames + std::max<std::uint64_t>(kSinkLatencyFrames, configured * kMixRate / PA_USEC_PER_SEC);
    // The server may have played on since it read its index: by the time
    // the answer has been waited for (a loaded machine can hold it up for
    // tens of milliseconds), as many frames as have passed since.
    const pa_usec_t age = std::min<pa_usec_t>(pa_timeval_age(&timing->timestamp), kMaxAnswerAge);
    margin += age * kMixRate / PA_USEC_PER_SEC;
    m_renderer.release(m_readIndex);
    const std::uint64_t end = m_renderer.end();
    const std::uint64_t position = m_renderer.changeAt(m_readIndex + margin, *m_controls);
    log({m_controls->generation, position, m_readIndex, end});
    // The rewritten stretch goes over what was queued there, at absolute
    // positions: the server replaces it without rewinding its sink (only
    // audio after its read index is touched, which PipeWire needs too: it
    // drops data written behind it).
    if (writeRendered(position, end - position, true))
        m_source.rendered(m_renderer.controls().generation, m_renderer.audible());
    return true;
}

// Main-loop thread: renders frames on from the renderer's position (from,
// in frames of the stream) straight into the server's buffers and writes
// them, appended to the queue or, absolute, over what is queued from there
// on. False when the server refused a buffer or a write: the stream is then
// lost (writeFailed).
bool PulseStream::writeRendered(std::uint64_t from, std::uint64_t frames, bool absolute) {
    for (std::uint64_t at = from, end = from + frames; at < end;) {
        void* buffer = nullptr;
        std::size_t size = static_cast<std::size_t>(end - at) * kFrameBytes;
        if (pa_stream_begin_write(m_stream, &buffer, &size) < 0 || !buffer) {
            writeFailed();
            return false;
        }
        const std::size_t chunk =
            std::min<std::size_t>(static_cast<std::size_t>(end - at), size / kFrameBytes);
        m_renderer.renderAhead(std::span(static_cast<std::int16_t*>(buffer), chunk));
        const std::int64_t offset = absolute ? static_cast<std::int64_t>(at * kFrameBytes) : 0;
        if (pa_stream_write(m_stream, buffer, chunk * kFrameBytes, nullptr, offset,
                            absolute ? PA_SEEK_ABSOLUTE : PA_SEEK_RELATIVE) < 0) {
            writeFailed();
            return false;
        }
        at += chunk;
    }
    return true;
}

void PulseStream::log(const Effect& effect) {
    m_effects[m_effectCount % kEffectLog] = effect;
    ++m_effectCount;
}

std::vector<PulseStream::Effect> PulseStream::effects() {
    LoopLock lock(m_loop);
    std::vector<Effect> out;
    const std::size_t first = m_effectCount > kEffectLog ? m_effectCount - kEffectLog : 0;
    for (std::size_t i = first; i < m_effectCount; ++i)
        out.push_back(m_effects[i % kEffectLog]);
    return out;
}

void PulseStream::stateAtReadIndex(MixState& out) {
    LoopLock lock(m_loop);
    m_renderer.stateAt(std::max(m_readIndex, m_playedEstimate), out);
}

}  // namespace lullabrook
