#include "SoundSystem.h"

#include "MixRenderer.h"
#include "PulseProbe.h"
#include "RecordingLoader.h"
#include "RuntimeError.h"
#include "SnapshotExchange.h"

#include <SDL.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The real sound layer: buffers are voices of our own mixer, played through
// SDL2 on the default output (PulseAudio or PipeWire move the stream when the
// user's default output changes).
//
// Three threads take part:
// - the user-interface thread calls the buffer operations, which only change
//   a pending table that no other thread touches; the device's commit()
//   copies that table into one snapshot and hands it to the audio callback,
//   so that everything one handler of the program did reaches the mixer
//   together, however long the thread was held up between its calls;
// - a service thread owns the SDL device: it opens it when a committed
//   snapshot has something to sound, closes it when everything has faded
//   and stayed silent, and reopens it when it is lost;
// - SDL's audio thread runs the callback, which picks up the newest snapshot
//   without locking and renders the mix.

namespace lullabrook {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kMaxBuffers = 64;
// Device buffer in frames at 22050 Hz: 70 ms, about 14 callbacks a second.
// A committed volume change reaches the listener within one buffer of
// waiting for the next callback (70 ms) and the stream's queue (measured
// through a PulseAudio null sink: 52 ms of buffer and up to 17 ms in the
// sink), so within about 140 ms at worst.
// Larger buffers save little: PulseAudio asks for data in pieces of at most
// 20 ms whatever the buffer, so SDL's driver wakes about 50 times a second
// from 1760 frames up, while the worst case would pass 150 ms.
constexpr Uint16 kDeviceFrames = 1536;
constexpr auto kSilentBeforeClose = 2s;  // idle device is closed after this
constexpr auto kReopenInterval = 1s;     // retry after a loss or failed open
constexpr auto kStatusInterval = 1s;     // how often an open device is checked
constexpr auto kShutdownWait = 2s;       // longest wait for the device to close at the end
// Longest wait for the PulseAudio server's answer before SDL's audio starts.
// A local server answers within milliseconds; one that takes longer counts
// as none, and SDL then tries its drivers as it would without a look.
constexpr auto kPulseProbeTimeout = 1000ms;

// Every SDL audio call outside the callback goes through this lock: SDL does
// not promise that its audio functions may be called from two threads.
std::mutex& sdlLock() {
    static std::mutex lock;
    return lock;
}

// The audio driver SDL chose when it started (pulseaudio, pipewire, alsa
// ...); a restart of the driver after a loss asks for the same one, so that
// a sound server going away does not leave us on a lesser fallback.
std::string& chosenDriver() {
    static std::string name;
    return name;
}

// Whether SDL may try its PulseAudio driver: always, unless SDL_AUDIODRIVER
// names drivers (a comma-separated list) and none of them is that one.
bool sdlMayUsePulse() {
    const char* requested = std::getenv("SDL_AUDIODRIVER");
    if (!requested || !*requested)
        return true;
    std::string_view list(requested);
    for (;;) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        if (name.size() >= 5 && SDL_strncasecmp(name.data(), "pulse", 5) == 0)
            return true;
        if (comma == std::string_view::npos)
            return false;
        list.remove_prefix(comma + 1);
    }
}

// SDL 2.26's PulseAudio driver reads the server's default sink and default
// source names without looking whether there are any, and crashes on a
// server that has no output (it names neither then). So before SDL's audio
// starts, ask the server ourselves: true when one answers and SDL's driver
// would fall over it. A server with a sink always names that sink's monitor
// as its default source. Without an answer SDL goes on as it would anyway,
// on PulseAudio, PipeWire, ALSA or whatever else it finds.
bool pulseServerWithoutOutput() {
    if (!sdlMayUsePulse())
        return false;
    const PulseServerState server = probePulseServer(kPulseProbeTimeout);
    return server.answered && (!server.hasOutput() || server.defaultSource.empty());
}

// SDL's audio subsystem, started while any object of the layer lives.
// When the sound server has no output, it stays stopped: there is no device
// to count or open, and the service thread starts it once there is one.
class SdlAudio {
public:
    SdlAudio() {
        {
            std::lock_guard lock(sdlLock());
            // The program has its own signal handling; the stream is named after it.
            SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            SDL_SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Lullabrook", SDL_HINT_DEFAULT);
            SDL_SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Ambient mix", SDL_HINT_DEFAULT);
        }
        if (pulseServerWithoutOutput())
            return;
        std::lock_guard lock(sdlLock());
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            throw RuntimeError(ErrorNumber::DeviceUnavailable,
                               std::string("Sound output unavailable: ") + SDL_GetError());
        startedLocked();
    }
    ~SdlAudio() {
        std::lock_guard lock(sdlLock());
        if (m_started)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Whether SDL's audio has started. Any thread.
    bool running() const {
        std::lock_guard lock(sdlLock());
        return m_started;
    }

    // Starts SDL's driver afresh: after a loss (the sound server may have
    // restarted, and SDL's driver keeps its connection to the old one), or
    // for the first time. False when the server still has no output, or the
    // driver did not start. The service thread only; the look at the server
    // is made without the SDL lock, so the user-interface thread never waits
    // for it.
    bool restart() {
        if (pulseServerWithoutOutput())
            return false;
        std::lock_guard lock(sdlLock());
        if (!m_started) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
                return false;
            startedLocked();
            return true;
        }
        SDL_AudioQuit();
        return SDL_AudioInit(chosenDriver().empty() ? nullptr : chosenDriver().c_str()) == 0;
    }

private:
    void startedLocked() {
        m_started = true;
        if (const char* driver = SDL_GetCurrentAudioDriver(); driver && chosenDriver().empty())
            chosenDriver() = driver;
    }

    bool m_started = false;  // under sdlLock()
};

SDL_AudioSpec mixSpec(SDL_AudioCallback callback, void* user) {
    SDL_AudioSpec spec{};
    spec.freq = kMixRate;
    spec.format = AUDIO_F32SYS;
    spec.channels = 1;
    spec.samples = kDeviceFrames;
    spec.callback = callback;
    spec.userdata = user;
    return spec;
}

// What the callback gets: the recordings and the controls of every voice.
struct MixSnapshot {
    std::uint64_t generation = 0;
    std::uint32_t voices = 0;
    std::array<VoiceData, kMaxBuffers> data{};
    std::array<VoiceControl, kMaxBuffers> control{};
};

// The mixer and its device; shared by the device object and every buffer.
class SoundEngine {
public:
    // The engine ends when its last user lets go of it: its service thread
    // closes the device and stops. A sound server that has stopped answering
    // (not gone, which SDL notices) can hold that close up for as long as
    // it hangs; the last user then waits kShutdownWait at most and leaves
    // the engine to its thread, which frees it if the server ever answers.
    // So the end of the program never waits on a hung server.
    static std::shared_ptr<SoundEngine> create(std::shared_ptr<SdlAudio> audio) {
        return std::shared_ptr<SoundEngine>(new SoundEngine(std::move(audio)),
                                            [](SoundEngine* engine) { engine->retire(); });
    }

    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // The operations below change the pending table only, and are heard
    // from the next commit() on. User-interface thread only.

    std::uint32_t addRecording(Recording recording) {
        if (m_recordings.size() == kMaxBuffers)
            throw RuntimeError(ErrorNumber::DeviceUnavailable,
                               "Too many sound buffers: at most " + std::to_string(kMaxBuffers));
        // The samples never move or change again while the engine lives; the
        // callback reads them through the snapshot's pointers.
        m_recordings.push_back(std::make_unique<Recording>(std::move(recording)));
        const Recording& kept = *m_recordings.back();
        const auto voice = static_cast<std::uint32_t>(m_recordings.size() - 1);
        m_pending.data[voice] = {kept.samples.data(), static_cast<std::uint32_t>(kept.samples.size())};
        m_pending.control[voice] = {};
        m_pending.voices = voice + 1;
        m_changed = true;
        return voice;
    }

    void setPlaying(std::uint32_t voice, bool playing) {
        m_pending.control[voice].playing = playing;
        m_changed = true;
    }

    void setVolume(std::uint32_t voice, std::int32_t volume) {
        m_pending.control[voice].volume = volume;
        m_hasVolume[voice] = true;
        m_changed = true;
    }

    void setPosition(std::uint32_t voice, std::uint32_t sample) {
        m_pending.control[voice].rewindTo = sample;
        ++m_pending.control[voice].rewindSerial;
        m_changed = true;
    }

    // Hands the pending table to the audio callback as one snapshot, when
    // it changed since the last commit, and tells the service thread whether
    // anything is to sound now. Never waits for the audio thread; takes the
    // service thread's lock only for a moment. User-interface thread only.
    void commit() {
        if (!m_changed)
            return;
        m_changed = false;
        MixSnapshot& next = m_exchange.back();
        next = m_pending;
        bool wantSound = false;
        for (std::uint32_t v = 0; v < next.voices; ++v) {
            // A voice that has never had a volume would sound at full level:
            // it waits, silent and at its position, for its first one.
            if (!m_hasVolume[v])
                next.control[v].playing = false;
            wantSound = wantSound || next.control[v].playing;
        }
        next.generation = ++m_committed;
        m_exchange.publish();

        std::lock_guard lock(m_mutex);
        m_published = m_committed;
        m_wantSound = wantSound;
        m_recheck = true;
        m_wake.notify_all();
    }

private:
    explicit SoundEngine(std::shared_ptr<SdlAudio> audio) : m_audio(std::move(audio)) {
        m_recordings.reserve(kMaxBuffers);
        m_service = std::thread([this] { serviceThread(); });
    }

    // Only through retire(), or by an abandoned service thread at its end.
    ~SoundEngine() = default;

    void retire() {
        bool ended = false;
        {
            std::unique_lock lock(m_mutex);
            m_quit = true;
            m_wake.notify_all();
            ended = m_serviceEnded.wait_for(lock, kShutdownWait, [this] { return m_serviceDone; });
            if (!ended) {
                // Detached under the lock: the thread cannot free the engine
                // (and m_service with it) before this returns.
                m_abandoned = true;
                m_service.detach();
            }
        }
        if (ended) {
            m_service.join();
            delete this;
        }
    }

    void serviceThread() {
        serviceLoop();
        bool abandoned = false;
        {
            std::lock_guard lock(m_mutex);
            m_serviceDone = true;
            abandoned = m_abandoned;
            m_serviceEnded.notify_all();
        }
        if (abandoned)
            delete this;
    }

    static void audioCallback(void* user, Uint8* stream, int length) {
        static_cast<SoundEngine*>(user)->render(stream, length);
    }

    // SDL's audio thread. No locks, no allocation, no I/O.
    void render(Uint8* stream, int length) {
        m_exchange.refresh();
        const MixSnapshot& snapshot = m_exchange.front();
        const std::size_t voices = snapshot.voices;
        std::span<float> out(reinterpret_cast<float*>(stream),
                             static_cast<std::size_t>(length) / sizeof(float));
        renderMix(std::span(snapshot.data).first(voices), std::span(snapshot.control).first(voices), m_mix,
                  out);
        bool audible = false;
        for (std::size_t v = 0; v < voices; ++v)
            audible = audible || voiceAudible(m_mix.voices[v]);
        m_audible.store(audible, std::memory_order_relaxed);
        m_renderedGeneration.store(snapshot.generation, std::memory_order_release);
    }

    // Looks after the device whenever a commit asks it to, and whenever the
    // device wants looking at again.
    void serviceLoop() {
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            m_recheck = false;
            lock.unlock();
            const auto wakeAt = manageDevice(Clock::now());
            lock.lock();
            const auto due = [this] { return m_quit || m_recheck; };
            if (wakeAt)
                m_wake.wait_until(lock, *wakeAt, due);
            else
                m_wake.wait(lock, due);
        }
        lock.unlock();
        closeDevice();
    }

    // Opens, checks and closes the device; returns when it wants to look
    // again. Runs on the service thread without the engine's mutex, so a slow
    // sound server never holds up the user-interface thread.
    std::optional<Clock::time_point> manageDevice(Clock::time_point now) {
        const bool wantSound = [&] {
            std::lock_guard lock(m_mutex);
            return m_wantSound;
        }();
        if (m_device == 0) {
            if (!wantSound)
                return std::nullopt;
            if (now < m_nextOpen)
                return m_nextOpen;
            if (!openDevice()) {
                if (m_lost || !m_audio->running()) {
                    // After a loss the sound server may have restarted: SDL's
                    // driver keeps its connection to the old one, so start
                    // the driver afresh and try once more. The same when SDL's
                    // audio has not started yet, for want of an output.
                    if (m_audio->restart() && openDevice()) {
                        m_lost = false;
                        return now + kStatusInterval;
                    }
                }
                m_nextOpen = now + kReopenInterval;
                return m_nextOpen;
            }
            m_lost = false;
            m_silentSince.reset();
            return now + kStatusInterval;
        }
        SDL_AudioStatus status;
        {
            std::lock_guard sdl(sdlLock());
            status = SDL_GetAudioDeviceStatus(m_device);
        }
        if (status == SDL_AUDIO_STOPPED) {
            // The device was lost (server gone, hardware removed): close it and
            // try the default output again in a while.
            closeDevice();
            m_lost = true;
            m_nextOpen = now + kReopenInterval;
            return wantSound ? std::optional(m_nextOpen) : std::nullopt;
        }
        const bool caughtUp = m_renderedGeneration.load(std::memory_order_acquire) == publishedGeneration();
        if (!wantSound && caughtUp && !m_audible.load(std::memory_order_relaxed)) {
            if (!m_silentSince)
                m_silentSince = now;
            if (now - *m_silentSince >= kSilentBeforeClose) {
                closeDevice();
                return std::nullopt;
            }
            return std::min(*m_silentSince + kSilentBeforeClose, now + kStatusInterval);
        }
        m_silentSince.reset();
        return now + kStatusInterval;
    }

    std::uint64_t publishedGeneration() {
        std::lock_guard lock(m_mutex);
        return m_published;
    }

    bool openDevice() {
        const SDL_AudioSpec wanted = mixSpec(&SoundEngine::audioCallback, this);
        SDL_AudioSpec obtained{};
        std::lock_guard sdl(sdlLock());
        // Name NULL: the default output, followed when the user changes it.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (m_device == 0)
            return false;
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    void closeDevice() {
        if (m_device == 0)
            return;
        std::lock_guard sdl(sdlLock());
        // Waits for a running callback to return; after it the callback's
        // state belongs to this thread until the next open.
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
        m_silentSince.reset();
    }

    std::shared_ptr<SdlAudio> m_audio;

    // User-interface thread only: what the buffer operations asked for
    // since the last commit, on top of everything committed before.
    std::vector<std::unique_ptr<Recording>> m_recordings;
    MixSnapshot m_pending;
    std::array<bool, kMaxBuffers> m_hasVolume{};  // the voice has had a volume
    bool m_changed = false;
    std::uint64_t m_committed = 0;  // generation of the last snapshot handed over

    // Shared by the user-interface and service threads, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_recheck = false;         // a commit came since the service thread last looked
    bool m_wantSound = false;       // the newest snapshot has a voice that should sound
    std::uint64_t m_published = 0;  // its generation
    bool m_quit = false;
    bool m_serviceDone = false;  // the service thread has closed the device and stopped
    bool m_abandoned = false;    // retire() gave up waiting; the thread frees the engine
    std::condition_variable m_serviceEnded;

    // Service thread only.
    SDL_AudioDeviceID m_device = 0;
    bool m_lost = false;  // the last device was lost rather than closed
    Clock::time_point m_nextOpen;
    std::optional<Clock::time_point> m_silentSince;

    // From the user-interface thread (writer) to the audio thread (reader).
    SnapshotExchange<MixSnapshot> m_exchange;
    // Audio thread only, while the device is open.
    MixState m_mix{};
    static_assert(kMaxBuffers <= kMaxVoices);
    // From the audio thread back to the service thread.
    std::atomic<std::uint64_t> m_renderedGeneration{0};
    std::atomic<bool> m_audible{false};
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

    std::thread m_service;  // last: starts after everything above exists
};

class SdlSoundBuffer final : public SoundBuffer {
public:
    SdlSoundBuffer(std::shared_ptr<SoundEngine> engine, std::uint32_t voice, std::uint32_t flags,
                   std::uint32_t bytes)
        : m_engine(std::move(engine)), m_voice(voice), m_flags(flags), m_bytes(bytes) {}

    void play(std::int32_t flags) override {
        // Every buffer is a looping voice; one-shot play is not offered.
        if (flags != kPlayLooping)
            throw RuntimeError(ErrorNumber::InvalidPropertyValue, "Invalid property value: play flags " +
                                                                      std::to_string(flags) +
                                                                      " (only looping play is supported)");
        m_engine->setPlaying(m_voice, true);
    }

    void stop() override { m_engine->setPlaying(m_voice, false); }

    void setCurrentPosition(std::int32_t position) override {
        if (position < 0 || static_cast<std::uint32_t>(position) >= m_bytes)
            throw RuntimeError(ErrorNumber::InvalidPropertyValue,
                               "Invalid property value: play position " + std::to_string(position) +
                                   " is outside the buffer of " + std::to_string(m_bytes) + " bytes");
        // Two bytes per sample: 16-bit mono.
        m_engine->setPosition(m_voice, static_cast<std::uint32_t>(position) / 2);
    }

    void setVolume(std::int32_t volume) override {
        if ((m_flags & BufferCaps::CtrlVolume) == 0)
            throw RuntimeError(ErrorNumber::InvalidProcedureCall,
                               "Invalid procedure call: the buffer was created without volume control");
        if (volume < kVolumeMin || volume > kVolumeMax)
            throw RuntimeError(
                ErrorNumber::InvalidPropertyValue,
                "Invalid property value: volume " + std::to_string(volume) + " is outside -10000 to 0");
        m_engine->setVolume(m_voice, volume);
    }

private:
    std::shared_ptr<SoundEngine> m_engine;
    std::uint32_t m_voice;
    std::uint32_t m_flags;
    std::uint32_t m_bytes;
};

class SdlSoundDevice final : public SoundDevice {
public:
    explicit SdlSoundDevice(std::shared_ptr<SdlAudio> audio)
        : m_engine(SoundEngine::create(std::move(audio))) {}

    void commit() override { m_engine->commit(); }

    void setCooperativeLevel(WindowHandle window, std::int32_t level) override {
        if (window == 0 || level < kCooperativeNormal || level > 4)
            throw RuntimeError(ErrorNumber::InvalidPropertyValue,
                               "Invalid property value: cooperative level " + std::to_string(level) +
                                   (window == 0 ? " without a window" : ""));
        m_window = window;
        m_level = level;
    }

    std::shared_ptr<SoundBuffer> createSoundBufferFromFile(const std::string& path,
                                                           BufferDescription& description,
                                                           WaveFormat& format) override {
        Recording recording = loadRecording(path);
        const auto bytes = static_cast<std::uint32_t>(recording.samples.size() * sizeof(std::int16_t));
        const std::uint32_t voice = m_engine->addRecording(std::move(recording));
        format = WaveFormat{kWaveFormatPcm, 1, kMixRate, kMixRate * 2, 2, 16, 0};
        return std::make_shared<SdlSoundBuffer>(m_engine, voice, description.flags, bytes);
    }

private:
    std::shared_ptr<SoundEngine> m_engine;
    WindowHandle m_window = 0;
    std::int32_t m_level = 0;
};

class SdlSoundSystem final : public SoundSystem {
public:
    SdlSoundSystem() : m_audio(std::make_shared<SdlAudio>()) {}

    std::shared_ptr<SoundDevice> createSoundDevice(const std::string& deviceId) override {
        if (!deviceId.empty())
            throw RuntimeError(ErrorNumber::DeviceUnavailable, "Sound device unavailable: " + deviceId);
        // A sound server without an output is a sound system all the same:
        // the device is made, and the count of devices says there is none.
        if (m_audio->running())
            checkDefaultOutput();
        return std::make_shared<SdlSoundDevice>(m_audio);
    }

    std::int32_t deviceCount() override {
        if (!m_audio->running())
            return 0;
        std::lock_guard lock(sdlLock());
        const int count = SDL_GetNumAudioDevices(0);
        // -1: the driver cannot list its devices, but it is up and its
        // default output works.
        return count < 0 ? 1 : count;
    }

private:
    // Opens the default output once and closes it again, so that a device
    // that cannot play fails here rather than silently later.
    static void checkDefaultOutput() {
        const SDL_AudioSpec wanted = mixSpec(
            [](void*, Uint8* stream, int length) { SDL_memset(stream, 0, static_cast<std::size_t>(length)); },
            nullptr);
        SDL_AudioSpec obtained{};
        std::lock_guard lock(sdlLock());
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device == 0)
            throw RuntimeError(ErrorNumber::DeviceUnavailable,
                               std::string("Sound device unavailable: ") + SDL_GetError());
        SDL_CloseAudioDevice(device);
    }

    std::shared_ptr<SdlAudio> m_audio;
};

}  // namespace

std::shared_ptr<SoundSystem> createSdlSoundSystem() {
    return std::make_shared<SdlSoundSystem>();
}

}  // namespace lullabrook
