#pragma once

#include "channels/ChannelStrips.h"
#include "platform/forms/Form.h"
#include "platform/forms/Timer.h"

#include <string>

namespace lullabrook {

// The design of the mixer window: a header row ("Sound", "Volume") and
// twelve channel rows, each a title label and a volume scroll bar, with the
// File and Help menus and the splash timer. The program's main window and the
// picture of the mixer on the help page are both built from this one design,
// so that the picture can never drift from the real window.
class MixerWindowDesign : public Form {
public:
    MixerWindowDesign(Runtime& runtime, std::string name);

    TitleLabels& titles() { return lblSoundTitle; }
    VolumeBars& volumes() { return hsVolume; }
    Timer& timerSplash() const { return *TimerSplash; }
    MenuItem& menuExit() const { return *MenuExit; }
    MenuItem& menuInstructions() const { return *MenuInstructions; }
    MenuItem& menuAbout() const { return *MenuAbout; }

    // The caption of the window: the product web site's host name in lower case.
    static std::string windowCaption();

protected:
    FormDesign design() const override;
    void createControls() override;

    ControlRef<Label> Label2;
    ControlRef<Label> Label3;
    TitleLabels lblSoundTitle;
    VolumeBars hsVolume;
    ControlRef<Timer> TimerSplash;
    ControlRef<MenuItem> MenuFile;
    ControlRef<MenuItem> MenuExit;
    ControlRef<MenuItem> menuHelp;
    ControlRef<MenuItem> MenuInstructions;
    ControlRef<MenuItem> MenuAbout;
};

}  // namespace lullabrook
