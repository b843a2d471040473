#pragma once

#include "app/MixerWindowDesign.h"
#include "channels/ChannelBuffers.h"
#include "channels/ChannelStrips.h"
#include "channels/SoundCatalogue.h"

namespace lullabrook {

// The mixer, the program's main window. Loading it starts the program: its
// load handler shows it, sets the mixer up in a fixed order (subInit), and
// gives the About window, shown as the splash meanwhile, the focus. Closing
// it, for any cause, stops and rewinds every channel and ends the program.
class LullabrookForm : public MixerWindowDesign {
public:
    LullabrookForm(Runtime& runtime, ChannelBuffers::SoundSystemFactory createSoundSystem, Form& frmAbout,
                   Form& frmInstructions);
    ~LullabrookForm() override;

    ChannelBuffers& buffers() { return m_buffers; }
    ChannelStrips& strips() { return m_strips; }

    static constexpr int kSplashMilliseconds = 5000;

protected:
    void createControls() override;
    void Form_Load() override;
    void Form_QueryUnload() override;

private:
    void subInit();
    void TimerSplash_Timer();
    void MenuExit_Click();
    void MenuInstructions_Click();
    void MenuAbout_Click();
    // Tells the user that start-up cannot go on for want of sound, and ends.
    [[noreturn]] void endForWantOfSound(const std::string& message, const std::string& cause = {});

    SoundCatalogue m_catalogue;
    ChannelBuffers m_buffers;
    ChannelStrips m_strips;
    Form& frmAbout;
    Form& frmInstructions;
    int m_commitHook = 0;
};

}  // namespace lullabrook
