/*
 * Drives the mixer through its title clicks and scroll bars and keeps one thing of its own, the
 * levels of a paused mix. Whether something plays is read afresh from the scroll bars on each
 * call, so changes made by the user count at once.
 */
#include "app/MediaControls.h"

#include "app/LullabrookForm.h"
#include "product/Catalogue.h"

namespace lullabrook {

// The array has no initial values, so it must be cleared before anything reads it.
MediaControls::MediaControls(LullabrookForm& mixer) : m_mixer(mixer) {
    forget();
}

bool MediaControls::plays(int channel) const {
    // A channel plays exactly while its scroll bar is off its left end (the
    // change handler keeps the buffer and the title's colour so).
    return m_mixer.volumes()(static_cast<std::int16_t>(channel)).value() != ChannelStrips::kVolumeMinStep;
}

bool MediaControls::anyPlays() const {
    for (int i = 0; i < kChannelCount; ++i)
        if (plays(i))
            return true;
    return false;
}

bool MediaControls::anyRemembered() const {
    for (const std::int16_t level : m_remembered)
        if (level != ChannelStrips::kVolumeMinStep)
            return true;
    return false;
}

// The off position can stand for "not remembered" because a playing channel never has that level.
void MediaControls::forget() {
    m_remembered.fill(ChannelStrips::kVolumeMinStep);
}

MediaControls::Status MediaControls::status() const {
    if (anyPlays())
        return Status::Playing;
    return anyRemembered() ? Status::Paused : Status::Stopped;
}

// Follows the same choice as play(), so that the titles shown while paused match what would start.
std::vector<std::string> MediaControls::titles() const {
    const bool playing = anyPlays();
    const bool remembered = anyRemembered();
    std::vector<std::string> names;
    for (int i = 0; i < kChannelCount; ++i) {
        const bool named = playing ? plays(i)
                           : remembered
                               ? m_remembered[static_cast<std::size_t>(i)] != ChannelStrips::kVolumeMinStep
                               : i == ChannelStrips::kDefaultChannel;
        if (named)
            names.emplace_back(product::kCatalogue[static_cast<std::size_t>(i)].caption);
    }
    return names;
}

void MediaControls::pause() {
    if (!anyPlays())
        return;
    forget();
    for (std::int16_t i = 0; i < kChannelCount; ++i) {
        if (!plays(i))
            continue;
        // The level must be read before the click, which switches the channel off and so moves its
        // scroll bar to the left end.
        m_remembered[static_cast<std::size_t>(i)] = m_mixer.volumes()(i).value();
        m_mixer.strips().lblSoundTitle_Click(i);
    }
}

void MediaControls::play() {
    if (anyPlays())
        return;
    if (!anyRemembered()) {
        m_mixer.strips().setUpDefaultChannel();
        return;
    }
    // Works from a copy, so the remembered mix is already cleared while the scroll bars are being
    // set.
    const std::array<std::int16_t, kChannelCount> levels = m_remembered;
    forget();
    for (std::int16_t i = 0; i < kChannelCount; ++i)
        if (const std::int16_t level = levels[static_cast<std::size_t>(i)];
            level != ChannelStrips::kVolumeMinStep)
            m_mixer.volumes()(i).setValue(level);
}

void MediaControls::playPause() {
    if (status() == Status::Playing)
        pause();
    else
        play();
}

// pause() returns early when nothing plays and leaves an older mix in place, hence the separate
// forget().
void MediaControls::stop() {
    pause();
    forget();
}

void MediaControls::mixerChanged() {
    if (anyPlays())
        forget();
}

}  // namespace lullabrook
