/*
 * Holds the sound device and the channels' buffers, and turns channel numbers into calls on them.
 * openDevice() must succeed and describeBuffers() must run before load(), because load() calls the
 * device and hands it the stored description and format. After that the channel operations find
 * their buffer through buffer(), and commit() goes to the device.
 */
#include "channels/ChannelBuffers.h"

#include "platform/RuntimeError.h"
#include "platform/forms/Conversions.h"
#include "product/MixFormat.h"

#include <utility>

namespace lullabrook {

ChannelBuffers::ChannelBuffers(SoundSystemFactory createSoundSystem)
    : m_createSoundSystem(std::move(createSoundSystem)) {}

SoundSystem& ChannelBuffers::rootObject() {
    // The root object is made on first use, by whichever statement needs it.
    if (!objDirectX)
        objDirectX = m_createSoundSystem();
    return *objDirectX;
}

bool ChannelBuffers::openDevice() {
    m_deviceError.clear();
    try {
        // The factory runs inside this try as well, so a RuntimeError from making the root object
        // also ends in false. A throw skips the assignment, so a device from an earlier call stays
        // in place.
        objDirectSound = rootObject().createSoundDevice("");
    } catch (const RuntimeError& error) {
        m_deviceError = error.description();
        return false;
    }
    if (!objDirectSound)
        m_deviceError = "the sound system made no device";
    return objDirectSound != nullptr;
}

std::int32_t ChannelBuffers::deviceCount() {
    return rootObject().deviceCount();
}

void ChannelBuffers::setCooperativeLevel(WindowHandle window, std::int32_t level) {
    // Needs a device from openDevice(): unlike commit(), this does not check for an empty pointer.
    objDirectSound->setCooperativeLevel(window, level);
}

void ChannelBuffers::describeBuffers() {
    dsBufferDesc.flags = BufferCaps::Static | BufferCaps::CtrlFrequency | BufferCaps::CtrlPan |
                         BufferCaps::CtrlVolume | BufferCaps::GlobalFocus;
    wfxFormat.formatTag = kWaveFormatPcm;
    wfxFormat.channels = 1;
    wfxFormat.samplesPerSec = product::kMixRate;
    wfxFormat.bitsPerSample = 16;
    // The block align is the sample width alone (16 / 8); the channel count
    // is not multiplied in, which is the same for mono.
    wfxFormat.blockAlign = static_cast<std::uint16_t>(toInt16(16.0 / 8.0));
    // Computed last because it uses two fields set above: 2 bytes x 22050 samples gives 44100
    // bytes per second.
    wfxFormat.avgBytesPerSec = wfxFormat.blockAlign * wfxFormat.samplesPerSec;
}

void ChannelBuffers::load(int channel, const std::string& path) {
    if (channel < 0 || channel >= kSlots)
        throw RuntimeError(ErrorNumber::SubscriptOutOfRange,
                           "Subscript out of range: sound buffer " + std::to_string(channel));
    // The slot changes only once creation has returned, so a load that throws leaves the slot's
    // earlier buffer in place.
    arrBuffers[static_cast<std::size_t>(channel)] =
        objDirectSound->createSoundBufferFromFile(path, dsBufferDesc, wfxFormat);
}

SoundBuffer& ChannelBuffers::buffer(int channel) const {
    // Checked while the index is still signed: after the cast below, -1 would become a huge index.
    if (channel < 0 || channel >= kSlots)
        throw RuntimeError(ErrorNumber::SubscriptOutOfRange,
                           "Subscript out of range: sound buffer " + std::to_string(channel));
    const auto& slot = arrBuffers[static_cast<std::size_t>(channel)];
    if (!slot)
        throw RuntimeError(ErrorNumber::ObjectNotSet,
                           "Sound buffer " + std::to_string(channel) + " has not been created");
    return *slot;
}

void ChannelBuffers::playLooping(int channel) {
    buffer(channel).play(kPlayLooping);
}
void ChannelBuffers::stop(int channel) {
    buffer(channel).stop();
}
void ChannelBuffers::rewind(int channel) {
    buffer(channel).setCurrentPosition(0);
}
void ChannelBuffers::setVolume(int channel, std::int32_t volume) {
    buffer(channel).setVolume(volume);
}

void ChannelBuffers::commit() {
    if (objDirectSound)
        objDirectSound->commit();
}

}  // namespace lullabrook
