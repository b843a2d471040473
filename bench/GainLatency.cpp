// Measures how long a gain change takes to be heard: the time from the
// commit of a volume change (what the program does when a channel's change
// handler returns) to the change in the sound server's output, over many
// changes at irregular intervals. Not a test; bench/whole_process.sh runs
// it beside the whole program. Usage:
//   gain_latency [changes [piece-ms]]    (PULSE_SERVER names the server)
// changes: how many (default 40); piece-ms: the monitor's pieces (default
// 20), at least the latency the output asks for itself, so that recording
// does not lower it (the native stream asks PulseAudio's sink for 10 ms;
// SDL's stream asks for 17 ms on PulseAudio and 384 frames, 17 ms, on
// PipeWire). Larger pieces on PipeWire make the measure
// disagree with the server's timing (by 30 ms at 25 ms pieces): the check
// line shows it.
//
// It plays a steady 441 Hz tone (50 samples a period) through the sound
// layer, as a handler does (play looping, set volume, commit), switching
// between -6 dB and full level, and records the default sink's monitor
// itself, through libpulse. A change is heard at the middle of the first
// period (2.3 ms) of the monitor whose level has left the old one by
// 0.25 dB: within a millisecond of the start of its 10 ms ramp.
//
// Why a tool of its own rather than keys typed into the program: a change
// has to be timed to well under a millisecond (the commit itself, not the
// moment an outside process typed a key) and heard on a signal whose level
// is known sample for sample (the catalogue's recordings move by more than
// a volume step on their own); the keyboard and Qt's event delivery add
// about a millisecond and are not what the output changes.
//
// When is a monitor sample heard? A null sink renders its audio ahead of
// its clock by at most its latency, and its monitor delivers each piece as
// it is rendered. So over the whole recording, arrival time minus sample
// number / rate is smallest for the pieces rendered furthest ahead, and
// a sample n is heard at that smallest offset + n / rate + the sink's
// configured latency (what the server reports). That is the measure; it
// is checked first against the server's own timing, on a stream of the
// tool's own: clicks written at known positions, whose time of being heard
// the server tells (pa_stream_get_time: the position the sink plays now),
// found in the monitor and timed as above. The difference of the two is
// printed with the result: it is the measure's own error.

#include "bench/PlayingTone.h"
#include "platform/RuntimeError.h"
#include "sound/BackendChoice.h"
#include "sound/mix/Recording.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRate = lullabrook::kMixRate;
constexpr int kPeriod = 50;  // samples of one period of the 441 Hz tone

double seconds(Clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// The sound layer under measurement: the output the program plays through,
// the native stream, or SDL2's when SDL_AUDIODRIVER names a driver (as for
// the program), for the comparison.
std::shared_ptr<lullabrook::SoundSystem> createOutput() {
    return lullabrook::createSoundSystem();
}

// One libpulse connection on a threaded main loop, with the default sink's
// monitor recorded into memory and each piece's arrival time kept.
class Monitor {
public:
    Monitor() {
        m_loop = pa_threaded_mainloop_new();
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "gain_latency");
        pa_context_set_state_callback(
            m_context, [](pa_context*, void* self) { static_cast<Monitor*>(self)->signal(); }, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            throw std::runtime_error("no sound server");
        pa_threaded_mainloop_start(m_loop);
        Lock lock(*this);
        while (pa_context_get_state(m_context) != PA_CONTEXT_READY) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
                throw std::runtime_error("the sound server refused the connection");
            pa_threaded_mainloop_wait(m_loop);
        }
        wait(pa_context_get_server_info(
            m_context,
            [](pa_context*, const pa_server_info* info, void* self) {
                auto& monitor = *static_cast<Monitor*>(self);
                monitor.m_sink = info && info->default_sink_name ? info->default_sink_name : "";
                monitor.signal();
            },
            this));
        if (m_sink.empty())
            throw std::runtime_error("the server has no default sink");
    }
    ~Monitor() {
        pa_threaded_mainloop_stop(m_loop);
        for (pa_stream* stream : {m_record, m_clicks})
            if (stream) {
                pa_stream_disconnect(stream);
                pa_stream_unref(stream);
            }
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        pa_threaded_mainloop_free(m_loop);
    }

    const std::string& sink() const { return m_sink; }

    void startRecording(int pieceMs) {
        Lock lock(*this);
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 1};
        m_record = pa_stream_new(m_context, "monitor", &spec, nullptr);
        pa_stream_set_read_callback(
            m_record, [](pa_stream*, std::size_t, void* self) { static_cast<Monitor*>(self)->read(); }, this);
        // A server lowers its sink's latency (PulseAudio) or its graph's
        // quantum (PipeWire) to the smallest any stream asks for, a
        // recorder's too: pieces smaller than the output under measurement
        // asks for would make it sound sooner than it does alone.
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(pieceMs * kRate / 1000 * sizeof(float));
        const std::string source = m_sink + ".monitor";
        if (pa_stream_connect_record(m_record, source.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) < 0)
            throw std::runtime_error("cannot record " + source);
    }

    // The samples recorded so far, and for each piece (its end sample, its
    // arrival time in seconds).
    std::vector<float> samples() const {
        std::lock_guard lock(m_dataLock);
        return m_samples;
    }
    std::size_t sampleCount() const {
        std::lock_guard lock(m_dataLock);
        return m_samples.size();
    }
    // The smallest arrival time minus sample time over the recording so far.
    double arrivalOffset() const {
        std::lock_guard lock(m_dataLock);
        return m_offset;
    }

    // The sink's configured latency in seconds, as the server reports it.
    double sinkLatency() {
        Lock lock(*this);
        pa_usec_t configured = 0;
        struct Reply {
            Monitor* monitor;
            pa_usec_t* configured;
        } reply{this, &configured};
        wait(pa_context_get_sink_info_by_name(
            m_context, m_sink.c_str(),
            [](pa_context*, const pa_sink_info* info, int eol, void* user) {
                auto& r = *static_cast<Reply*>(user);
                if (eol == 0 && info)
                    *r.configured = info->configured_latency;
                if (eol != 0)
                    r.monitor->signal();
            },
            &reply));
        return double(configured) * 1e-6;
    }

    // Plays the tool's own clicks (one sample at 0.5 every 0.4 s, count
    // of them, in silence) and returns, for each, the time the server says
    // it is heard: the click's stream time against pa_stream_get_time().
    std::vector<double> playClicks(int count) {
        {
            Lock lock(*this);
            const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 1};
            m_clicks = pa_stream_new(m_context, "clicks", &spec, nullptr);
            pa_buffer_attr attr{};
            attr.maxlength = static_cast<std::uint32_t>(-1);
            attr.tlength = kRate / 20 * sizeof(float);  // 50 ms queued
            attr.prebuf = static_cast<std::uint32_t>(-1);
            attr.minreq = static_cast<std::uint32_t>(-1);
            pa_stream_set_state_callback(
                m_clicks, [](pa_stream*, void* self) { static_cast<Monitor*>(self)->signal(); }, this);
            if (pa_stream_connect_playback(
                    m_clicks, m_sink.c_str(), &attr,
                    static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING |
                                                   PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY),
                    nullptr, nullptr) < 0)
                throw std::runtime_error("cannot play the clicks");
            while (pa_stream_get_state(m_clicks) != PA_STREAM_READY) {
                if (!PA_STREAM_IS_GOOD(pa_stream_get_state(m_clicks)))
                    throw std::runtime_error("the click stream failed");
                pa_threaded_mainloop_wait(m_loop);
            }
        }
        // The stream is fed from here, 10 ms at a time, kept about 50 ms
        // ahead; the heard time of each click is estimated from every
        // timing reading taken while it waits in the queue, median of them.
        // The first click comes after a second of silence, when the
        // stream plays and its timing is known.
        const std::size_t spacing = kRate * 2 / 5;
        const std::size_t leadIn = kRate;
        const auto clickAt = [&](int k) { return leadIn + std::size_t(k) * spacing; };
        const std::size_t total = clickAt(count) + spacing;
        std::size_t written = 0;
        std::vector<std::vector<double>> estimates(static_cast<std::size_t>(count));
        while (written < total) {
            std::this_thread::sleep_for(5ms);
            Lock lock(*this);
            std::size_t room = pa_stream_writable_size(m_clicks) / sizeof(float);
            room = std::min(room, total - written);
            if (room > 0) {
                std::vector<float> block(room, 0.0f);
                for (int k = 0; k < count; ++k)
                    if (clickAt(k) >= written && clickAt(k) < written + room)
                        block[clickAt(k) - written] = 0.5f;
                pa_stream_write(m_clicks, block.data(), room * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
                written += room;
            }
            // A fresh reading of the server's timing for the next turn.
            if (pa_operation* update = pa_stream_update_timing_info(m_clicks, nullptr, nullptr))
                pa_operation_unref(update);
            pa_usec_t played = 0;
            if (pa_stream_get_time(m_clicks, &played) < 0)
                continue;
            const double now = seconds(Clock::now());
            for (int k = 0; k < count; ++k) {
                const double ahead = double(clickAt(k)) / kRate - double(played) * 1e-6;
                // Readings once the click is queued and until it plays.
                if (clickAt(k) < written && ahead > 0)
                    estimates[std::size_t(k)].push_back(now + ahead);
            }
        }
        std::this_thread::sleep_for(300ms);
        std::vector<double> heard;
        for (auto& e : estimates) {
            std::sort(e.begin(), e.end());
            heard.push_back(e.empty() ? NAN : e[e.size() / 2]);
        }
        Lock lock(*this);
        pa_stream_disconnect(m_clicks);
        pa_stream_unref(m_clicks);
        m_clicks = nullptr;
        return heard;
    }

private:
    class Lock {
    public:
        explicit Lock(Monitor& monitor) : m_loop(monitor.m_loop) { pa_threaded_mainloop_lock(m_loop); }
        ~Lock() { pa_threaded_mainloop_unlock(m_loop); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
    };

    void signal() { pa_threaded_mainloop_signal(m_loop, 0); }

    // Waits (the loop locked) until an operation is done.
    void wait(pa_operation* operation) {
        if (!operation)
            throw std::runtime_error("the sound server refused a request");
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(m_loop);
        pa_operation_unref(operation);
    }

    // On the loop's thread: takes every piece there is.
    void read() {
        const double now = seconds(Clock::now());
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_readable_size(m_record) > 0 && pa_stream_peek(m_record, &data, &bytes) == 0 &&
               bytes > 0) {
            std::lock_guard lock(m_dataLock);
            const std::size_t n = bytes / sizeof(float);
            if (data)
                m_samples.insert(m_samples.end(), static_cast<const float*>(data),
                                 static_cast<const float*>(data) + n);
            else
                m_samples.resize(m_samples.size() + n, 0.0f);  // a hole in the recording
            m_offset = std::min(m_offset, now - double(m_samples.size()) / kRate);
            pa_stream_drop(m_record);
        }
    }

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_record = nullptr;
    pa_stream* m_clicks = nullptr;
    std::string m_sink;
    mutable std::mutex m_dataLock;
    std::vector<float> m_samples;
    double m_offset = INFINITY;
};

// Level of one period ending at sample end (exclusive).
double periodRms(const std::vector<float>& x, std::size_t end) {
    double sum = 0;
    for (std::size_t i = end - kPeriod; i < end; ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / kPeriod);
}

struct Summary {
    double min = 0, median = 0, max = 0;
};

Summary summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    if (values.empty())
        return {};
    return {values.front(), values[values.size() / 2], values.back()};
}

}  // namespace

int main(int argc, char** argv) {
    const int changes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const int pieceMs = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 500) : 20;
    std::string pattern = (std::filesystem::temp_directory_path() / "lullabrook-latency-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = pattern;
    try {
        Monitor monitor;
        monitor.startRecording(pieceMs);
        std::this_thread::sleep_for(500ms);

        // 1. The measure against the server's own timing.
        const std::size_t clicksFrom = monitor.sampleCount();
        const std::vector<double> serverSays = monitor.playClicks(12);
        const double latencyForClicks = monitor.sinkLatency();
        std::vector<double> differences;
        {
            const std::vector<float> x = monitor.samples();
            std::size_t i = clicksFrom;
            for (double said : serverSays) {
                while (i < x.size() && std::abs(x[i]) < 0.1f)
                    ++i;
                if (i >= x.size())
                    break;
                const double heard = monitor.arrivalOffset() + double(i) / kRate + latencyForClicks;
                if (!std::isnan(said))
                    differences.push_back((heard - said) * 1000);
                i += kRate / 10;
            }
        }

        // 2. Gain changes through the sound layer.
        lullabrook::bench::PlayingTone playing =
            lullabrook::bench::playTone(createOutput(), folder + "/tone.wav", -600);
        auto& [system, device, tone] = playing;
        std::this_thread::sleep_for(1500ms);  // the stream opens and settles

        std::mt19937 random(11);
        std::uniform_int_distribution<int> pause(300, 600);
        std::vector<double> committedAt;
        std::vector<double> latencies;
        for (int k = 0; k < changes; ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
            tone->setVolume(k % 2 == 0 ? 0 : -600);
            device->commit();
            committedAt.push_back(seconds(Clock::now()));
        }
        std::this_thread::sleep_for(800ms);
        const double latency = monitor.sinkLatency();
        const std::vector<float> x = monitor.samples();
        const double offset = monitor.arrivalOffset();
        int missed = 0;
        for (std::size_t k = 0; k < committedAt.size(); ++k) {
            // The sample the sink plays at the commit; the level before it
            // is the old one, and the first period that leaves it is heard.
            const double at = (committedAt[k] - offset - latency) * kRate;
            if (at < kPeriod * 2 || at >= double(x.size())) {
                ++missed;
                continue;
            }
            std::size_t from = std::size_t(at);
            const double old = periodRms(x, from);
            const std::size_t limit = std::min(x.size(), from + kRate / 2);
            std::size_t i = from + 1;
            while (i < limit && std::abs(20 * std::log10(std::max(periodRms(x, i), 1e-9) / old)) < 0.25)
                ++i;
            if (i >= limit) {
                ++missed;
                continue;
            }
            // Heard at the middle of the first period that has left the old
            // level: within a millisecond of the ramp's start.
            latencies.push_back((double(i) - kPeriod / 2.0 - at) / kRate * 1000);
        }
        tone->stop();
        device->commit();
        std::this_thread::sleep_for(100ms);

        const Summary d = summarise(differences);
        const Summary l = summarise(latencies);
        std::printf(
            "sink %s: configured latency %.1f ms (%.1f ms while the clicks played), recorded in %d ms "
            "pieces%s\n",
            monitor.sink().c_str(), latency * 1000, latencyForClicks * 1000, pieceMs,
            std::abs(latency * 1000 - pieceMs) < 0.5 ? " - the recorder may have set that latency" : "");
        std::printf(
            "measure minus the server's own timing, %zu clicks: %.1f / %.1f / %.1f ms (min / median / max)\n",
            differences.size(), d.min, d.median, d.max);
        std::printf("gain change heard after, %zu changes: %.1f / %.1f / %.1f ms (min / median / max)%s\n",
                    latencies.size(), l.min, l.median, l.max,
                    missed ? (" - " + std::to_string(missed) + " not found").c_str() : "");
    } catch (const lullabrook::RuntimeError& error) {
        std::fprintf(stderr, "gain_latency: error %d: %s\n", error.number(), error.description().c_str());
        std::filesystem::remove_all(folder);
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gain_latency: %s\n", error.what());
        std::filesystem::remove_all(folder);
        return 1;
    }
    std::filesystem::remove_all(folder);
    return 0;
}
