#pragma once

#include "sound/mix/VolumeRange.h"

#include <cstdint>
#include <memory>
#include <string>

// The sound layer as the program sees it: a root object that makes the
// default output device, a device that makes one static buffer per
// recording, and the four buffer operations. Every failing operation throws
// lullabrook::RuntimeError. The real implementation mixes the buffers itself
// (SoundEngine) and plays the mix through a backend (AudioOutput: the
// native libpulse stream, PulseOutput, or SDL2's SdlOutput where no
// Pulse-compatible server answers); tests replace the whole layer with a
// recording fake.
//
// Every call comes from the user-interface thread. The buffer operations
// are a transaction: they are checked and return at once, and nothing of
// them is heard until the device's commit(), which hands all of them to the
// mixer together. The program commits each time its outermost event handler
// returns, so that what one handler did (play and set volume, stop and
// rewind) is heard as one change.

namespace lullabrook {

// Native handle of the window that owns the device (the X11 window id or
// any non-zero token on other platforms).
using WindowHandle = std::uintptr_t;

// Buffer capability flags, as the program sets them in its buffer description.
namespace BufferCaps {
inline constexpr std::uint32_t Static = 0x2;          // whole recording held in memory
inline constexpr std::uint32_t CtrlFrequency = 0x20;  // frequency changes accepted
inline constexpr std::uint32_t CtrlPan = 0x40;        // pan changes accepted
inline constexpr std::uint32_t CtrlVolume = 0x80;     // volume changes accepted (setVolume needs it)
inline constexpr std::uint32_t GlobalFocus = 0x8000;  // keeps sounding without the input focus
}  // namespace BufferCaps

inline constexpr std::int32_t kPlayLooping = 1;        // play flag: loop without end
inline constexpr std::int32_t kCooperativeNormal = 1;  // cooperative level: normal
inline constexpr std::int32_t kCooperativeWritePrimary = 4;  // the highest: writes the primary buffer
inline constexpr std::uint16_t kWaveFormatPcm = 1;

// The buffer description handed to every buffer creation. A size of 0 means
// that the buffer takes its size from its file.
struct BufferDescription {
    std::uint32_t flags = 0;
    std::uint32_t bufferBytes = 0;
};

// The wave format handed to every buffer creation, field for field the
// published WAVEFORMATEX layout.
struct WaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;
};

// One static buffer holding a whole recording. Calls come from the
// user-interface thread only, and are heard from the device's next commit().
class SoundBuffer {
public:
    virtual ~SoundBuffer() = default;
    // flags: kPlayLooping loops without end (the only play offered; other
    // flags raise InvalidPropertyValue). On a buffer that plays already,
    // play goes on from where it is. Starts fade in over 10 ms. A buffer
    // that has never been given a volume stays silent, at its position,
    // until its first setVolume is committed.
    virtual void play(std::int32_t flags) = 0;
    // Silence after a 10 ms fade; the play position stays where the sound
    // stopped.
    virtual void stop() = 0;
    // Play position in bytes of the buffer's own format (16-bit mono, two
    // bytes a sample); 0 is the start. Outside 0 to the buffer's size minus
    // one: InvalidPropertyValue. On a sounding buffer the old position fades
    // out while the new one fades in.
    virtual void setCurrentPosition(std::int32_t position) = 0;
    // Hundredths of a decibel, kVolumeMin to kVolumeMax (0 is full level;
    // gain 10^(volume/2000)); outside: InvalidPropertyValue. Needs
    // BufferCaps::CtrlVolume in the buffer's description, else
    // InvalidProcedureCall. Each change is ramped over 10 ms.
    virtual void setVolume(std::int32_t volume) = 0;
};

// The default output device.
class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // Hands every buffer operation made since the last commit to the mixer
    // at once: they take effect together, in one block of the mix. Cheap
    // when nothing changed. User-interface thread; never waits for the
    // audio thread or the sound server.
    virtual void commit() = 0;
    // level must be kCooperativeNormal to kCooperativeWritePrimary and the
    // handle non-zero; both are kept.
    virtual void setCooperativeLevel(WindowHandle window, std::int32_t level) = 0;
    // Reads the whole WAV file at path into a new, silent buffer. Fails with
    // a RuntimeError naming the file and the cause when the file is missing
    // (FileNotFound), or empty, truncated, not a WAV file or not PCM
    // (BadFileFormat). Every recording is converted to 16-bit mono at
    // 22050 Hz, and format receives that format. At most 64 buffers per
    // device (DeviceUnavailable beyond).
    virtual std::shared_ptr<SoundBuffer> createSoundBufferFromFile(const std::string& path,
                                                                   BufferDescription& description,
                                                                   WaveFormat& format) = 0;
};

// The root object of the sound layer.
class SoundSystem {
public:
    virtual ~SoundSystem() = default;
    // deviceId "" is the default output (the only one offered: any other id
    // raises DeviceUnavailable). Throws RuntimeError DeviceUnavailable when
    // no sound output can be served. A sound server that answers but has no
    // output device still gives a device; deviceCount() is 0 then.
    virtual std::shared_ptr<SoundDevice> createSoundDevice(const std::string& deviceId) = 0;
    // Number of output devices; 0 when there is none.
    virtual std::int32_t deviceCount() = 0;
};

}  // namespace lullabrook
