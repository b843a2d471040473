#pragma once

#include "app/LullabrookForm.h"
#include "channels/ChannelBuffers.h"
#include "windows/FrmAbout.h"
#include "windows/FrmInstructions.h"

namespace lullabrook {

// The program's three windows, each existing once, wired to each other. The
// sound system is made through a factory so that tests can hand in a fake.
class Application {
public:
    Application(Runtime& runtime, ChannelBuffers::SoundSystemFactory createSoundSystem);

    // Loads the main window, whose load handler sets the whole program up.
    // Returns false when the program ended during start-up.
    bool startUp();

    // A later start of the program asks for the mixer: a minimised mixer is
    // restored and the main form's show brings it to the front, entered
    // through the runtime's boundary; while a handler runs (a message box is
    // up), once it has returned. The later start's startup id (X11) and
    // activation token (Wayland), either may be empty, let the desktop give
    // it the focus and end the launcher's startup notification
    // (WindowActivation). False when the program is ending.
    bool bringToFront(const std::string& startupId = {}, const std::string& activationToken = {});

    Runtime& runtime() { return m_runtime; }
    LullabrookForm& mainForm() { return m_main; }
    FrmAbout& frmAbout() { return m_about; }
    FrmInstructions& frmInstructions() { return m_instructions; }

private:
    Runtime& m_runtime;
    FrmAbout m_about;
    FrmInstructions m_instructions;
    LullabrookForm m_main;
};

}  // namespace lullabrook
