#pragma once

#include "sound/SoundSystem.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace lullabrook::test {

// A sound layer that plays nothing and writes down every call, in order, as
// one line each ("play 2 1", "volume 2 -1950", "stop 4", "rewind 4",
// "create /folder/SoundFiles/Nature stream.wav", ...). Each buffer knows
// whether it sounds, its position and its last volume, so tests can check
// what a listener would hear. The device's commits are counted apart from
// the calls: commitMarks() holds, for each commit, how many calls had been
// written down by then.
class FakeSoundSystem : public SoundSystem {
public:
    struct BufferState {
        std::string path;
        bool playing = false;
        std::int32_t position = 0;
        std::int32_t volume = 0;
        int starts = 0;  // times it went from silent to sounding
    };

    // What the fake refuses to do, to show the program's failure paths.
    bool failDeviceCreation = false;
    std::int32_t devices = 1;
    std::set<std::string> missingFiles;  // file names (not paths) that "do not exist"

    // Called after each call is written down, so a test can look at the
    // windows at that moment.
    std::function<void(const std::string&)> onCall;

    std::shared_ptr<SoundDevice> createSoundDevice(const std::string& deviceId) override;
    std::int32_t deviceCount() override;

    void record(const std::string& line);
    const std::vector<std::string>& calls() const { return m_calls; }
    void clearCalls() {
        m_calls.clear();
        m_commitMarks.clear();
    }
    void recordCommit() { m_commitMarks.push_back(m_calls.size()); }
    const std::vector<std::size_t>& commitMarks() const { return m_commitMarks; }
    // Buffers in creation order; index i is channel i in the program.
    std::vector<std::shared_ptr<BufferState>>& buffers() { return m_buffers; }
    const BufferState& buffer(std::size_t channel) const { return *m_buffers.at(channel); }

private:
    std::vector<std::string> m_calls;
    std::vector<std::size_t> m_commitMarks;
    std::vector<std::shared_ptr<BufferState>> m_buffers;
};

}  // namespace lullabrook::test
