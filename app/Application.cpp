#include "app/Application.h"

#include "app/MixerPreview.h"
#include "app/WindowActivation.h"
#include "windows/HelpPage.h"

namespace lullabrook {

namespace {

// The mixer picture of the help page, drawn from the mixer's own design for
// a screen of devicePixelRatio device pixels to the pixel.
QImage drawMixerPicture(Runtime& runtime, qreal devicePixelRatio) {
    MixerPreview preview(runtime);
    const int width = HelpPage::kFrameRight - HelpPage::kFrameLeft - 4;
    const int height = HelpPage::kFrameBottom - HelpPage::kFrameTop - 4;
    return preview.render(QSize(width, height), devicePixelRatio);
}

}  // namespace

Application::Application(Runtime& runtime, ChannelBuffers::SoundSystemFactory createSoundSystem)
    : m_runtime(runtime),
      m_about(runtime),
      m_instructions(runtime, [&runtime](qreal ratio) { return drawMixerPicture(runtime, ratio); }),
      m_main(runtime, std::move(createSoundSystem), m_about, m_instructions) {
    // The About window, splash or not, belongs to the mixer: the desktop
    // places it over the mixer and keeps it out of the task list.
    m_about.setOwner(&m_main);
}

bool Application::startUp() {
    m_runtime.boundary([this] { m_main.load(); });
    return !m_runtime.hasEnded();
}

bool Application::bringToFront(const std::string& startupId, const std::string& activationToken) {
    if (m_runtime.hasEnded())
        return false;
    m_runtime.deferUntilIdle(this, [this, startupId, activationToken] {
        WindowActivation::prepare(m_main.window(), activationToken);
        m_main.show();
        WindowActivation::complete(m_main.window(), startupId);
    });
    return !m_runtime.hasEnded();
}

}  // namespace lullabrook
