/*
 * Gathers voice changes in a pending table; commit() publishes the whole table as one numbered
 * snapshot and tells the keeper whether anything should sound. Each change sets m_changed, so a
 * commit with nothing new returns at once. Recordings stay until the engine ends, because
 * snapshots point into their samples.
 */
#include "sound/engine/SoundEngine.h"

#include "platform/RuntimeError.h"

#include <string>
#include <utility>

namespace lullabrook {

std::shared_ptr<SoundEngine> SoundEngine::create(const OutputFactory& makeOutput) {
    return std::shared_ptr<SoundEngine>(new SoundEngine(makeOutput),
                                        [](SoundEngine* engine) { engine->retire(); });
}

SoundEngine::SoundEngine(const OutputFactory& makeOutput) : m_output(makeOutput(m_feed)) {
    m_recordings.reserve(kMaxBuffers);
    m_keeper = std::make_unique<DeviceKeeper>(*m_output, m_feed);
}

void SoundEngine::retire() {
    // Exactly one side frees the engine: this thread when stop() returns true, otherwise the
    // keeper's thread through the callback. After false, no member may be touched here.
    if (m_keeper->stop([this] { delete this; }))
        delete this;
}

std::uint32_t SoundEngine::addRecording(Recording recording) {
    if (m_recordings.size() == kMaxBuffers)
        throw RuntimeError(ErrorNumber::DeviceUnavailable,
                           "Too many sound buffers: at most " + std::to_string(kMaxBuffers));
    // The render thread reads the samples through the snapshot's pointers.
    m_recordings.push_back(std::make_unique<Recording>(std::move(recording)));
    const Recording& kept = *m_recordings.back();
    const auto voice = static_cast<std::uint32_t>(m_recordings.size() - 1);
    m_pending.data[voice] = {kept.samples.data(), static_cast<std::uint32_t>(kept.samples.size())};
    m_pending.control[voice] = {};
    m_pending.voices = voice + 1;
    m_changed = true;
    return voice;
}

void SoundEngine::setPlaying(std::uint32_t voice, bool playing) {
    m_pending.control[voice].playing = playing;
    m_changed = true;
}

void SoundEngine::setVolume(std::uint32_t voice, std::int32_t volume) {
    m_pending.control[voice].volume = volume;
    m_hasVolume[voice] = true;
    m_changed = true;
}

void SoundEngine::setPosition(std::uint32_t voice, std::uint32_t sample) {
    m_pending.control[voice].rewindTo = sample;
    // The renderer rewinds when this serial differs from the one it last applied, so a second
    // rewind to the same sample still counts. Two rewinds before one commit become one, to the
    // later sample.
    ++m_pending.control[voice].rewindSerial;
    m_changed = true;
}

void SoundEngine::commit() {
    if (!m_changed)
        return;
    m_changed = false;
    MixSnapshot& next = m_feed.next();
    next = m_pending;
    bool wantSound = false;
    for (std::uint32_t v = 0; v < next.voices; ++v) {
        // A voice that has never had a volume would sound at full level: it
        // waits, silent and at its position, for its first one.
        if (!m_hasVolume[v])
            next.control[v].playing = false;
        // Only the copy was silenced: the pending table still says playing, so the first
        // setVolume() and a commit start the voice without another setPlaying().
        wantSound = wantSound || next.control[v].playing;
    }
    next.generation = ++m_committed;
    m_feed.publish();
    m_keeper->committed(m_committed, wantSound);
}

}  // namespace lullabrook
