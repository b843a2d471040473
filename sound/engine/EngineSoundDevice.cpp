/*
 * Loads recordings and makes each one a voice of a single shared engine, returned as a buffer.
 * Every buffer shares ownership of the engine, which therefore outlives the device while a buffer
 * remains. New voices and buffer calls change only pending state until commit() passes it to the
 * output.
 */
#include "sound/engine/EngineSoundDevice.h"

#include "platform/RuntimeError.h"
#include "sound/engine/EngineSoundBuffer.h"
#include "sound/recording/RecordingLoader.h"

#include <utility>

namespace lullabrook {

EngineSoundDevice::EngineSoundDevice(const SoundEngine::OutputFactory& makeOutput)
    : m_engine(SoundEngine::create(makeOutput)) {}

void EngineSoundDevice::commit() {
    m_engine->commit();
}

void EngineSoundDevice::setCooperativeLevel(WindowHandle window, std::int32_t level) {
    if (window == 0 || level < kCooperativeNormal || level > kCooperativeWritePrimary)
        throw RuntimeError(ErrorNumber::InvalidPropertyValue, "Invalid property value: cooperative level " +
                                                                  std::to_string(level) +
                                                                  (window == 0 ? " without a window" : ""));
}

std::shared_ptr<SoundBuffer> EngineSoundDevice::createSoundBufferFromFile(const std::string& path,
                                                                          BufferDescription& description,
                                                                          WaveFormat& format) {
    Recording recording = loadRecording(path);
    // Taken before the move below empties the recording; 1000 samples give 2000 bytes.
    const auto bytes = static_cast<std::uint32_t>(recording.samples.size() * sizeof(std::int16_t));
    const std::uint32_t voice = m_engine->addRecording(std::move(recording));
    // Written only once loading and adding have succeeded, so a throw from either leaves the
    // caller's format unchanged.
    format = WaveFormat{kWaveFormatPcm, 1, kMixRate, kMixRate * 2, 2, 16, 0};
    return std::make_shared<EngineSoundBuffer>(m_engine, voice, description.flags, bytes);
}

}  // namespace lullabrook
