#pragma once

#include "platform/forms/Color.h"
#include "platform/forms/ControlArray.h"
#include "platform/forms/HScrollBar.h"
#include "platform/forms/Label.h"
#include "product/Catalogue.h"

#include <cstdint>
#include <string>

namespace lullabrook {

class ChannelBuffers;
class SoundCatalogue;

inline constexpr int kChannelCount = 12;
static_assert(product::kCatalogue.size() == kChannelCount,
              "channels/catalogue.txt lists one recording a channel");
using TitleLabels = ControlArray<Label, kChannelCount>;
using VolumeBars = ControlArray<HScrollBar, kChannelCount>;

// The channel strips of the mixer: title label and volume scroll bar per
// channel, bound to the channel's buffer. The scroll bar's value is the
// channel's only level setting: its left end (intVolumeMin) means off, every
// other step plays the channel, looped, 1.5 dB quieter per step below full.
// The title's back colour is lngActiveColor exactly while the channel plays;
// the bold titles are the playing ones and the one last highlighted.
class ChannelStrips {
public:
    ChannelStrips(TitleLabels& titles, VolumeBars& volumes, ChannelBuffers& buffers,
                  const SoundCatalogue& catalogue);

    // Start-up steps, in the order the main window runs them.
    void setUpColours();         // title and active colours
    void setUpVolumeSettings();  // volume range and scale
    // Title, cursor and scroll bar of channel; cursorPath is loaded anew for
    // every title. Setting the value to the off position runs the change
    // handler, which stops and rewinds the channel's new buffer.
    void setUpChannel(std::int16_t channel, const std::string& cursorPath);
    // Channel 2 at the default level: it starts playing.
    void setUpDefaultChannel();

    // Event handlers of the strips.
    void hsVolume_Change(std::int16_t Index);
    void hsVolume_GotFocus(std::int16_t Index);
    void lblSoundTitle_Click(std::int16_t Index);
    void lblSoundTitle_MouseMove(std::int16_t Index);

    // The level a click on an off title switches to: intVolumeMin x 0.66 to
    // the nearest integer (-13), computed each time it is needed.
    std::int16_t defaultLevel() const;
    // A step's level as a screen reader reads it: "Off" at intVolumeMin,
    // else its attenuation, "-19.5 dB" for -13, "0 dB" at full volume.
    std::string levelText(std::int16_t step) const;
    // The buffer volume of a playing channel at step, in hundredths of a
    // decibel: intVolumeScale x step, -1950 for -13.
    std::int32_t bufferVolume(std::int16_t step) const;

    Color titleColor() const { return lngTitleColor; }
    Color activeColor() const { return lngActiveColor; }

    static constexpr std::int16_t kDefaultChannel = 2;
    // The volume scroll bars' range in steps, which the start-up gives
    // intVolumeMin and intVolumeMax: the left end is off, the right end full
    // level.
    static constexpr std::int16_t kVolumeMinStep = -20;
    static constexpr std::int16_t kVolumeMaxStep = 0;
    // The title's back colour while its channel plays (lngActiveColor).
    static constexpr Color kActiveColor = rgb(144, 192, 144);
    // A volume scroll bar's range from min to max, its large change a tenth
    // of the range and its small change half of that (2 and 1 steps); its
    // value is left as it is.
    static void setVolumeRange(HScrollBar& volume, std::int16_t min, std::int16_t max);

private:
    // Makes bold exactly the titles of the playing channels and of index.
    void subHighlight(std::int16_t index);

    // The main window's controls and fields keep their traditional names
    // (lblSoundTitle, hsVolume, intVolumeMin, lngActiveColor, ...); what the
    // strips add follows the house style.
    TitleLabels& lblSoundTitle;
    VolumeBars& hsVolume;
    ChannelBuffers& m_buffers;
    const SoundCatalogue& m_catalogue;

    std::int16_t intVolumeMax = 0;
    std::int16_t intVolumeMin = 0;
    std::int16_t intVolumeScale = 0;
    Color lngTitleColor = 0;
    Color lngActiveColor = 0;
};

}  // namespace lullabrook
