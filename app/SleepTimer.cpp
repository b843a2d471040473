#include "app/SleepTimer.h"

#include "app/LullabrookForm.h"
#include "platform/forms/Runtime.h"
#include "sound/SoundSystem.h"

#include <algorithm>

namespace lullabrook {

SleepTimer::SleepTimer(Runtime& runtime, LullabrookForm& mixer, MediaControls& controls,
                       std::chrono::milliseconds fade)
    : m_runtime(runtime), m_mixer(mixer), m_controls(controls), m_fadeLength(std::max(fade, kFadeStep)) {
    // A wait of up to a day need not be exact to the millisecond; a coarse
    // timer lets the system gather the wake-up with others.
    m_wait.setSingleShot(true);
    m_wait.setTimerType(Qt::VeryCoarseTimer);
    QObject::connect(&m_wait, &QTimer::timeout,
                     [this] { m_runtime.deferUntilIdle(this, [this] { beginFade(); }); });
    m_steps.setInterval(kFadeStep);
    m_steps.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_steps, &QTimer::timeout,
                     [this] { m_runtime.deferUntilIdle(this, [this] { step(); }); });
}

SleepTimer::~SleepTimer() {
    m_runtime.cancelDeferred(this);
}

void SleepTimer::start(std::chrono::seconds after) {
    cancel();
    if (after.count() > 0)
        m_wait.start(std::chrono::duration_cast<std::chrono::milliseconds>(after));
}

void SleepTimer::cancel() {
    m_wait.stop();
    m_runtime.cancelDeferred(this);
    if (m_fading)
        endFade();
}

void SleepTimer::beginFade() {
    VolumeBars& bars = m_mixer.volumes();
    for (std::int16_t i = 0; i < kChannelCount; ++i)
        m_levels[static_cast<std::size_t>(i)] = bars(i).value();
    m_fading = true;
    m_fadeStart = Clock::now();
    m_steps.start();
    step();
}

void SleepTimer::step() {
    if (!m_fading)
        return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_fadeStart);
    if (elapsed >= m_fadeLength) {
        // Ended before the pause, so that the pause's own changes to the
        // scroll bars do not count as the user's; the pause stops every
        // channel, so nothing is set back.
        m_fading = false;
        m_steps.stop();
        m_controls.pause();
        return;
    }
    // Even in decibels: the same fraction of kFadeDepth for every channel.
    const auto depth = static_cast<std::int32_t>(static_cast<long long>(kFadeDepth) * elapsed.count() /
                                                 m_fadeLength.count());
    for (std::int16_t i = 0; i < kChannelCount; ++i) {
        const std::int16_t level = m_levels[static_cast<std::size_t>(i)];
        if (level == ChannelStrips::kVolumeMinStep)
            continue;
        const std::int32_t volume = std::max(m_mixer.strips().bufferVolume(level) - depth, kVolumeMin);
        m_mixer.buffers().setVolume(i, volume);
    }
}

void SleepTimer::endFade() {
    m_fading = false;
    m_steps.stop();
    VolumeBars& bars = m_mixer.volumes();
    for (std::int16_t i = 0; i < kChannelCount; ++i)
        if (const std::int16_t level = bars(i).value(); level != ChannelStrips::kVolumeMinStep)
            m_mixer.buffers().setVolume(i, m_mixer.strips().bufferVolume(level));
    // Called from a handler or from the hook after one: the program's own
    // commit may have run already.
    m_mixer.buffers().commit();
}

bool SleepTimer::barsMoved() const {
    VolumeBars& bars = m_mixer.volumes();
    for (std::int16_t i = 0; i < kChannelCount; ++i)
        if (bars(i).value() != m_levels[static_cast<std::size_t>(i)])
            return true;
    return false;
}

void SleepTimer::mixerChanged() {
    if (m_fading && barsMoved())
        cancel();
}

}  // namespace lullabrook
