/*
 * Stands in for a sound layer by turning each request into a line of text and a change of state
 * that tests can read. The system makes devices, devices make buffers, and all of them write to
 * the one log kept by the system, so it must outlive them. A buffer shares its state record with
 * the system's list, which keeps that state readable after the buffer itself is gone.
 */
#include "tests/app/FakeSoundSystem.h"

#include "platform/RuntimeError.h"

namespace lullabrook::test {

namespace {

class FakeBuffer : public SoundBuffer {
public:
    FakeBuffer(FakeSoundSystem& system, int index, std::shared_ptr<FakeSoundSystem::BufferState> state)
        : m_system(system), m_index(std::to_string(index)), m_state(std::move(state)) {}

    void play(std::int32_t flags) override {
        // Playing a buffer that already sounds adds a line but no start: play, play, stop, play
        // logs three plays and counts two starts.
        if (!m_state->playing)
            ++m_state->starts;
        m_state->playing = true;
        // State changes before the line is recorded, so an onCall hook already sees the new state.
        m_system.record("play " + m_index + " " + std::to_string(flags));
    }
    void stop() override {
        m_state->playing = false;
        m_system.record("stop " + m_index);
    }
    void setCurrentPosition(std::int32_t position) override {
        m_state->position = position;
        // Position 0 is left out of the line: "rewind 4", but "rewind 4 500" for 500.
        m_system.record("rewind " + m_index + (position ? " " + std::to_string(position) : ""));
    }
    void setVolume(std::int32_t volume) override {
        m_state->volume = volume;
        m_system.record("volume " + m_index + " " + std::to_string(volume));
    }

private:
    FakeSoundSystem& m_system;
    std::string m_index;
    std::shared_ptr<FakeSoundSystem::BufferState> m_state;
};

class FakeDevice : public SoundDevice {
public:
    explicit FakeDevice(FakeSoundSystem& system) : m_system(system) {}

    void commit() override { m_system.recordCommit(); }

    void setCooperativeLevel(WindowHandle window, std::int32_t level) override {
        m_system.record(std::string("cooperative ") + (window ? "window " : "none ") + std::to_string(level));
    }

    std::shared_ptr<SoundBuffer> createSoundBufferFromFile(const std::string& path,
                                                           BufferDescription& description,
                                                           WaveFormat& format) override {
        // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
        const std::string name = path.substr(path.find_last_of('/') + 1);
        m_system.record("create " + path + " flags " + std::to_string(description.flags) + " " +
                        std::to_string(format.samplesPerSec) + "/" + std::to_string(format.bitsPerSample) +
                        "/" + std::to_string(format.channels) + "/" + std::to_string(format.blockAlign) +
                        "/" + std::to_string(format.avgBytesPerSec));
        // The attempt is already logged here, but a missing file adds no buffer and uses up no
        // index.
        if (m_system.missingFiles.count(name))
            throw RuntimeError(ErrorNumber::FileNotFound, "File not found: " + path);
        auto state = std::make_shared<FakeSoundSystem::BufferState>();
        state->path = path;
        m_system.buffers().push_back(state);
        return std::make_shared<FakeBuffer>(m_system, static_cast<int>(m_system.buffers().size()) - 1, state);
    }

private:
    FakeSoundSystem& m_system;
};

}  // namespace

std::shared_ptr<SoundDevice> FakeSoundSystem::createSoundDevice(const std::string& deviceId) {
    record("device '" + deviceId + "'");
    if (failDeviceCreation)
        throw RuntimeError(ErrorNumber::DeviceUnavailable, "No sound output can be served");
    return std::make_shared<FakeDevice>(*this);
}

std::int32_t FakeSoundSystem::deviceCount() {
    record("count");
    return devices;
}

void FakeSoundSystem::record(const std::string& line) {
    m_calls.push_back(line);
    // An empty hook is skipped, since calling it would throw.
    if (onCall)
        onCall(line);
}

}  // namespace lullabrook::test
