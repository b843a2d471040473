/*
 * Checks play, seek and volume requests for one mixer voice and writes the accepted ones into the
 * shared engine's pending table. Nothing is heard until the engine's next commit() copies that
 * table into a snapshot, so calls made before the same commit take effect together. A rejected
 * request throws before the engine is touched.
 */
#include "sound/engine/EngineSoundBuffer.h"

#include "platform/RuntimeError.h"

#include <string>
#include <utility>

namespace lullabrook {

EngineSoundBuffer::EngineSoundBuffer(std::shared_ptr<SoundEngine> engine, std::uint32_t voice,
                                     std::uint32_t flags, std::uint32_t bytes)
    : m_engine(std::move(engine)), m_voice(voice), m_flags(flags), m_bytes(bytes) {}

void EngineSoundBuffer::play(std::int32_t flags) {
    // Every buffer is a looping voice; one-shot play is not offered.
    if (flags != kPlayLooping)
        throw RuntimeError(ErrorNumber::InvalidPropertyValue, "Invalid property value: play flags " +
                                                                  std::to_string(flags) +
                                                                  " (only looping play is supported)");
    m_engine->setPlaying(m_voice, true);
}

void EngineSoundBuffer::stop() {
    // No position is sent, so a later play() goes on from where the committed fade-out ended.
    m_engine->setPlaying(m_voice, false);
}

void EngineSoundBuffer::setCurrentPosition(std::int32_t position) {
    // In a buffer of 1000 bytes, 999 passes and becomes sample 499, the last one, while 1000
    // throws. An empty buffer accepts no position.
    if (position < 0 || static_cast<std::uint32_t>(position) >= m_bytes)
        throw RuntimeError(ErrorNumber::InvalidPropertyValue,
                           "Invalid property value: play position " + std::to_string(position) +
                               " is outside the buffer of " + std::to_string(m_bytes) + " bytes");
    // Two bytes per sample: 16-bit mono.
    m_engine->setPosition(m_voice, static_cast<std::uint32_t>(position) / 2);
}

void EngineSoundBuffer::setVolume(std::int32_t volume) {
    // Tested before the range, so a buffer without the flag reports InvalidProcedureCall even when
    // the volume is out of range too.
    if ((m_flags & BufferCaps::CtrlVolume) == 0)
        throw RuntimeError(ErrorNumber::InvalidProcedureCall,
                           "Invalid procedure call: the buffer was created without volume control");
    if (volume < kVolumeMin || volume > kVolumeMax)
        throw RuntimeError(
            ErrorNumber::InvalidPropertyValue,
            "Invalid property value: volume " + std::to_string(volume) + " is outside " +
                std::to_string(kVolumeMin) + " to " + std::to_string(kVolumeMax));
    m_engine->setVolume(m_voice, volume);
}

}  // namespace lullabrook
