#pragma once

#include "app/MediaControls.h"
#include "channels/ChannelStrips.h"

#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>

namespace lullabrook {

class LullabrookForm;
class Runtime;

// The sleep timer: when it runs out, the whole mix fades out and then pauses
// as the media controls' Pause does, remembering each channel's level.
//
// The fade lowers every playing channel's buffer volume in steps of
// kFadeStep, through the sound layer's ramped volume changes, from the level
// its scroll bar shows to kFadeDepth below it, evenly in decibels over the
// fade's length (a minute; tests ask for less). The scroll bars stay where
// the user put them: they show the levels the pause remembers and a play
// gives back, and moving them would run the change handlers, which take the
// focus and bring the mixer to the front of whatever the user is doing.
//
// Any change the user makes in the mixer during the fade (a scroll bar
// moved, a title clicked, a pause from the media controls) cancels the sleep
// timer: whoever touches the mixer is listening. Every playing channel then
// comes back at the level its scroll bar shows.
//
// Every call but the constructor must be made inside the runtime's boundary,
// after start-up; the ticks enter it themselves.
class SleepTimer {
public:
    static constexpr std::chrono::milliseconds kFade{60000};
    // 250 ms steps of a minute's fade are a quarter of a decibel each, each
    // ramped over 10 ms by the sound layer: no step is heard as one.
    static constexpr std::chrono::milliseconds kFadeStep{250};
    // How far below its level each channel fades before the pause: 60 dB,
    // in hundredths of a decibel.
    static constexpr std::int32_t kFadeDepth = 6000;

    SleepTimer(Runtime& runtime, LullabrookForm& mixer, MediaControls& controls,
               std::chrono::milliseconds fade = kFade);
    ~SleepTimer();
    SleepTimer(const SleepTimer&) = delete;
    SleepTimer& operator=(const SleepTimer&) = delete;

    // Runs out after `after`, replacing a sleep timer that is set or fading
    // (the fade's channels come back at their levels first); zero cancels.
    void start(std::chrono::seconds after);
    void cancel();
    bool isSet() const { return m_wait.isActive() || m_fading; }
    bool isFading() const { return m_fading; }

    // Called after every outermost handler: a change of any scroll bar since
    // the fade's last step cancels the sleep timer.
    void mixerChanged();

private:
    using Clock = std::chrono::steady_clock;

    void beginFade();
    void step();
    // Ends the fade; every channel that plays is set back to its scroll
    // bar's level and committed at once.
    void endFade();
    bool barsMoved() const;

    Runtime& m_runtime;
    LullabrookForm& m_mixer;
    MediaControls& m_controls;
    std::chrono::milliseconds m_fadeLength;
    QTimer m_wait;
    QTimer m_steps;
    bool m_fading = false;
    Clock::time_point m_fadeStart;
    // Each scroll bar's value when the fade began.
    std::array<std::int16_t, kChannelCount> m_levels{};
};

}  // namespace lullabrook
