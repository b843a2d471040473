#include "app/LullabrookForm.h"

#include "product/Product.h"

#include <iostream>

namespace lullabrook {

namespace {

// Exit status when start-up finds no usable sound output: the program tells
// the user and ends, which is a failure for whoever started it.
constexpr int kNoSoundExitStatus = 1;

}  // namespace

LullabrookForm::LullabrookForm(Runtime& runtime, ChannelBuffers::SoundSystemFactory createSoundSystem,
                               Form& about, Form& instructions)
    : MixerWindowDesign(runtime, "LullabrookForm"),
      m_buffers(std::move(createSoundSystem)),
      m_strips(lblSoundTitle, hsVolume, m_buffers, m_catalogue),
      frmAbout(about),
      frmInstructions(instructions) {
    // Everything one handler does to the channels is heard at once, when
    // the outermost handler returns.
    m_commitHook = runtime.addOutermostReturnHook([this] { m_buffers.commit(); });
}

LullabrookForm::~LullabrookForm() {
    runtime().removeOutermostReturnHook(m_commitHook);
}

void LullabrookForm::createControls() {
    MixerWindowDesign::createControls();
    for (std::int16_t i = 0; i < kChannelCount; ++i) {
        lblSoundTitle(i).onClick = [this, i] { m_strips.lblSoundTitle_Click(i); };
        lblSoundTitle(i).onMouseMove = [this, i] { m_strips.lblSoundTitle_MouseMove(i); };
        hsVolume(i).onChange = [this, i] { m_strips.hsVolume_Change(i); };
        hsVolume(i).onGotFocus = [this, i] { m_strips.hsVolume_GotFocus(i); };
    }
    TimerSplash->onTimer = [this] { TimerSplash_Timer(); };
    MenuExit->onClick = [this] { MenuExit_Click(); };
    MenuInstructions->onClick = [this] { MenuInstructions_Click(); };
    MenuAbout->onClick = [this] { MenuAbout_Click(); };
}

void LullabrookForm::Form_Load() {
    // The window must be visible before subInit: each scroll-bar value set
    // there moves the focus to that scroll bar, which fails in a hidden window.
    show();
    subInit();
    // Each of those focus moves brought the mixer to the front; put the
    // splash back in front of it, with the focus.
    frmAbout.setFocus();
}

void LullabrookForm::subInit() {
    // 1. The sound folder.
    m_catalogue.setSoundFolder(runtime().app().path);

    // 2 and 3. The sound device; without it nothing can play.
    if (!m_buffers.openDevice())
        endForWantOfSound("Unable to Continue, Direct Sound not installed.", m_buffers.deviceError());
    // 4. At least one output device.
    if (m_buffers.deviceCount() == 0)
        endForWantOfSound("Unable to Continue, no sound system.");
    // 5. Cooperative level: normal.
    m_buffers.setCooperativeLevel(hWnd(), kCooperativeNormal);

    // 6 and 7. The splash, on the screen while the recordings load.
    frmAbout.show();
    TimerSplash->setInterval(kSplashMilliseconds);

    // 8 to 11. Catalogue, colours, volume settings, buffer format.
    m_catalogue.fill();
    m_strips.setUpColours();
    m_strips.setUpVolumeSettings();
    m_buffers.describeBuffers();

    // 12. Each channel: its buffer, then its strip.
    const std::string cursorPath = runtime().app().path + "/" + std::string(product::kCursorFileName);
    for (std::int16_t i = 0; i <= m_catalogue.lastSound(); ++i) {
        m_buffers.load(i, m_catalogue.filePath(i));
        m_strips.setUpChannel(i, cursorPath);
    }

    // 13. Light Rain plays.
    m_strips.setUpDefaultChannel();
}

void LullabrookForm::endForWantOfSound(const std::string& message, const std::string& cause) {
    // Also on standard error, for whoever started the program from a
    // terminal or a script, as an untrapped error is reported; there with
    // the cause, which the fixed message leaves out.
    if (cause.empty())
        std::cerr << message << std::endl;
    else
        std::cerr << message << " (" << cause << ")" << std::endl;
    runtime().msgBox(message);
    runtime().endProgram(kNoSoundExitStatus);
}

void LullabrookForm::TimerSplash_Timer() {
    // Hides the About window whatever its state: a closed one is loaded
    // again, hidden, so that a later Help > About shows it filled.
    frmAbout.hide();
    TimerSplash->setInterval(0);
}

void LullabrookForm::MenuExit_Click() {
    runtime().endProgram(0);
}

void LullabrookForm::MenuInstructions_Click() {
    frmInstructions.show();
}

void LullabrookForm::MenuAbout_Click() {
    frmAbout.show();
}

void LullabrookForm::Form_QueryUnload() {
    for (std::int16_t i = 0; i <= m_catalogue.lastSound(); ++i) {
        m_buffers.stop(i);
        m_buffers.rewind(i);
    }
    runtime().endProgram(0);
}

}  // namespace lullabrook
