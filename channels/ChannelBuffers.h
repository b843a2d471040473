#pragma once

#include "sound/SoundSystem.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lullabrook {

// The sound device and one looping buffer per channel, with the four channel
// operations through which the rest of the program makes sound. The mixing
// itself is the sound layer's work; nothing here touches sample data.
class ChannelBuffers {
public:
    static constexpr int kSlots = 16;
    using SoundSystemFactory = std::function<std::shared_ptr<SoundSystem>()>;

    explicit ChannelBuffers(SoundSystemFactory createSoundSystem);

    // Creates the root object if it is empty and asks it for the default
    // device. False when either could not be created; deviceError() then
    // says why, in the sound layer's words.
    bool openDevice();
    const std::string& deviceError() const { return m_deviceError; }
    // The number of output devices the root object knows.
    std::int32_t deviceCount();
    void setCooperativeLevel(WindowHandle window, std::int32_t level);
    // Fills the buffer description and the wave format that every buffer
    // creation receives: static, frequency, pan and volume control, global
    // focus; 16-bit mono PCM at 22050 samples per second.
    void describeBuffers();
    // Creates channel's buffer from the file at path and keeps it in its slot.
    void load(int channel, const std::string& path);

    // The channel operations: one call each on the channel's buffer. They
    // are heard from the next commit() on.
    void playLooping(int channel);
    void stop(int channel);
    void rewind(int channel);
    void setVolume(int channel, std::int32_t volume);

    // Makes every channel operation since the last commit heard, all
    // together. The program calls it each time its outermost handler has
    // returned, so that a handler's play and set volume, or stop and rewind,
    // sound as one change. Does nothing before the device exists.
    void commit();

private:
    // The sound system's root object, made on first use.
    SoundSystem& rootObject();
    // Slot index 0..15, else error 9; an empty slot is error 91.
    SoundBuffer& buffer(int channel) const;

    SoundSystemFactory m_createSoundSystem;
    // The main window's sound fields keep their traditional names, though
    // the root object is the SDL sound system today: objDirectX is the root
    // object, objDirectSound the device, arrBuffers the 16 buffer slots (one
    // per channel; 12 to 15 stay empty), dsBufferDesc and wfxFormat what
    // every buffer is created with.
    std::shared_ptr<SoundSystem> objDirectX;
    std::shared_ptr<SoundDevice> objDirectSound;
    std::array<std::shared_ptr<SoundBuffer>, kSlots> arrBuffers{};
    BufferDescription dsBufferDesc;
    WaveFormat wfxFormat;
    // Why the last openDevice() failed; empty when it did not.
    std::string m_deviceError;
};

}  // namespace lullabrook
