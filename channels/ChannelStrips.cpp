#include "channels/ChannelStrips.h"

#include "channels/ChannelBuffers.h"
#include "channels/SoundCatalogue.h"
#include "platform/forms/Conversions.h"
#include "platform/forms/Picture.h"

#include <cstdlib>

namespace lullabrook {

ChannelStrips::ChannelStrips(TitleLabels& titles, VolumeBars& volumes, ChannelBuffers& buffers,
                             const SoundCatalogue& catalogue)
    : lblSoundTitle(titles), hsVolume(volumes), m_buffers(buffers), m_catalogue(catalogue) {}

void ChannelStrips::setUpColours() {
    // The colour of an off title is whatever the titles have before any of
    // them is changed, kept exactly as the label reports it.
    lngTitleColor = lblSoundTitle(0).backColor();
    lngActiveColor = kActiveColor;
}

void ChannelStrips::setUpVolumeSettings() {
    intVolumeMax = kVolumeMaxStep;
    intVolumeMin = kVolumeMinStep;
    // -30 dB over the 20 steps: 150 hundredths of a decibel per step.
    intVolumeScale = toInt16(-3000.0 / static_cast<double>(intVolumeMin));
}

void ChannelStrips::setUpChannel(std::int16_t channel, const std::string& cursorPath) {
    Label& title = lblSoundTitle(channel);
    title.setCaption(" " + m_catalogue.title(channel));
    title.setAccessibleName(m_catalogue.title(channel));
    title.setMouseIcon(loadPicture(cursorPath));

    HScrollBar& volume = hsVolume(channel);
    volume.setAccessibleName("Volume of " + m_catalogue.title(channel));
    // What a screen reader says of the level, on Tab and at each step: the
    // level in words, and whether the channel plays ("-19.5 dB, playing",
    // "Off"), which is also all it says when a click on the title switches
    // the channel, since the focus is on this scroll bar then.
    volume.setValueText([this](std::int16_t step) {
        return step == intVolumeMin ? levelText(step) : levelText(step) + ", playing";
    });
    setVolumeRange(volume, intVolumeMin, intVolumeMax);
    // The design value is 0, so this changes the value and runs
    // hsVolume_Change(channel) before it returns.
    volume.setValue(intVolumeMin);
    volume.setTabIndex(channel);
}

void ChannelStrips::setVolumeRange(HScrollBar& volume, std::int16_t min, std::int16_t max) {
    volume.setMin(min);
    volume.setMax(max);
    volume.setLargeChange(toInt16(static_cast<double>(sub16(max, min)) / 10.0));
    volume.setSmallChange(toInt16(static_cast<double>(volume.largeChange()) / 2.0));
}

void ChannelStrips::setUpDefaultChannel() {
    hsVolume(kDefaultChannel).setValue(defaultLevel());
}

std::string ChannelStrips::levelText(std::int16_t step) const {
    if (step == intVolumeMin)
        return "Off";
    // intVolumeScale hundredths of a decibel per step: -13 is -19.5 dB.
    const int hundredths = int{intVolumeScale} * step;
    std::string text = std::to_string(hundredths / 100);
    if (hundredths < 0 && hundredths > -100)
        text = "-0";
    if (const int rest = std::abs(hundredths % 100); rest != 0) {
        text += "." + std::to_string(rest / 10);
        if (rest % 10 != 0)
            text += std::to_string(rest % 10);
    }
    return text + " dB";
}

std::int16_t ChannelStrips::defaultLevel() const {
    return toInt16(static_cast<double>(intVolumeMin) * 0.66);
}

void ChannelStrips::hsVolume_Change(std::int16_t Index) {
    hsVolume(Index).setFocus();
    if (hsVolume(Index).value() == intVolumeMin) {
        m_buffers.stop(Index);
        // Rewound, so that the next start plays the recording from its start.
        m_buffers.rewind(Index);
        lblSoundTitle(Index).setBackColor(lngTitleColor);
        // The colour in words, for a screen reader.
        lblSoundTitle(Index).setAccessibleDescription("Off");
    } else {
        // Requested on every change above the off position, also while the
        // channel plays: it goes on from where it is, at the new level.
        m_buffers.playLooping(Index);
        m_buffers.setVolume(Index, bufferVolume(hsVolume(Index).value()));
        lblSoundTitle(Index).setBackColor(lngActiveColor);
        lblSoundTitle(Index).setAccessibleDescription("Playing");
    }
}

std::int32_t ChannelStrips::bufferVolume(std::int16_t step) const {
    return mul16(intVolumeScale, step);
}

void ChannelStrips::hsVolume_GotFocus(std::int16_t Index) {
    subHighlight(Index);
}

void ChannelStrips::lblSoundTitle_Click(std::int16_t Index) {
    // The level a channel was switched off at is not remembered: a click on
    // an off title always brings it back at the default level.
    if (hsVolume(Index).value() == intVolumeMin)
        hsVolume(Index).setValue(defaultLevel());
    else
        hsVolume(Index).setValue(intVolumeMin);
}

void ChannelStrips::lblSoundTitle_MouseMove(std::int16_t Index) {
    subHighlight(Index);
}

void ChannelStrips::subHighlight(std::int16_t index) {
    for (std::int16_t i = 0; i <= m_catalogue.lastSound(); ++i) {
        const Color color = lblSoundTitle(i).backColor();
        lblSoundTitle(i).setFontBold(!(color != lngActiveColor && i != index));
    }
}

}  // namespace lullabrook
