#pragma once

#include "sound/engine/AudioOutput.h"
#include "sound/engine/DeviceKeeper.h"
#include "sound/engine/MixFeed.h"
#include "sound/mix/MixSnapshot.h"
#include "sound/mix/Recording.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace lullabrook {

// The mixer behind one sound device, whatever the backend: the recordings,
// the table of what the buffer operations asked for, the feed that hands
// each commit to the output, the output itself and the keeper that opens
// and closes it. Shared by the device object and every buffer.
//
// Three threads take part: the user-interface thread calls the operations
// below, which change a pending table no other thread touches, and commit()
// copies that table into one snapshot for the output, so that everything one
// handler of the program did reaches the mixer together, however long the
// thread was held up between its calls; the keeper's service thread opens,
// checks and closes the output; the output's render thread mixes the newest
// snapshot.
class SoundEngine {
public:
    // Makes the backend's output for the engine's feed.
    using OutputFactory = std::function<std::unique_ptr<AudioOutput>(MixFeed&)>;

    // The engine ends when its last user lets go of it: the keeper closes the
    // output and stops. When a hung sound server holds that up for longer
    // than DeviceKeeper::kShutdownWait, the last user leaves the engine to
    // the keeper's thread, which frees it if the server ever answers; so the
    // end of the program never waits on a hung server.
    static std::shared_ptr<SoundEngine> create(const OutputFactory& makeOutput);

    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // The operations below change the pending table only, and are heard
    // from the next commit() on. User-interface thread only.

    // Keeps the recording (its samples never move or change again while the
    // engine lives) and gives it a voice, silent and at its start. Throws
    // RuntimeError DeviceUnavailable past kMaxBuffers.
    std::uint32_t addRecording(Recording recording);
    void setPlaying(std::uint32_t voice, bool playing);
    void setVolume(std::uint32_t voice, std::int32_t volume);
    void setPosition(std::uint32_t voice, std::uint32_t sample);

    // Hands the pending table to the output as one snapshot, when it changed
    // since the last commit, and tells the keeper whether anything is to
    // sound now. Never waits for the render thread; takes the keeper's lock
    // only for a moment. User-interface thread only.
    void commit();

private:
    explicit SoundEngine(const OutputFactory& makeOutput);
    // Only through retire(), or by an abandoned keeper thread at its end.
    ~SoundEngine() = default;
    void retire();

    // User-interface thread only: what the buffer operations asked for
    // since the last commit, on top of everything committed before.
    std::vector<std::unique_ptr<Recording>> m_recordings;
    MixSnapshot m_pending;
    std::array<bool, kMaxBuffers> m_hasVolume{};  // the voice has had a volume
    bool m_changed = false;
    std::uint64_t m_committed = 0;  // generation of the last snapshot handed over

    MixFeed m_feed;
    std::unique_ptr<AudioOutput> m_output;
    std::unique_ptr<DeviceKeeper> m_keeper;  // last: its thread uses everything above
};

}  // namespace lullabrook
