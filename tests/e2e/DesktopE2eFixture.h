#pragma once

// The fixture of the end-to-end tests on a private X display with a window
// manager (DesktopSession): skipped where the display's tools or the sound
// server are missing, then the session and the program's folder, and by
// default the recorded sound server of E2eFixture.

#include "tests/e2e/DesktopSession.h"
#include "tests/e2e/E2eFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace lullabrook::test {

class DesktopE2eFixture : public E2eFixture {
protected:
    // Heard: the fixture's sound server, recorded (setUpHearing). Own: the
    // folder alone; the test brings its own servers, or none.
    enum class Sound { Heard, Own };
    explicit DesktopE2eFixture(Sound sound = Sound::Heard) : m_sound(sound) {}

    void SetUp() override {
        if (const std::string why = firstMissing({DesktopSession::missingReason(), soundServerMissing()});
            !why.empty())
            GTEST_SKIP() << why;
        m_session = std::make_unique<DesktopSession>();
        m_windows = &m_session->windows();
        if (m_sound == Sound::Heard)
            setUpHearing();
        else
            setUpFolder();
    }

    // base with what the program needs on this display (DesktopSession::
    // programEnvironment), with the folder's private runtime folder.
    std::vector<std::string> programEnvironment(std::vector<std::string> base) const {
        return m_session->programEnvironment(std::move(base), m_folder->runtimeFolder());
    }

    std::unique_ptr<DesktopSession> m_session;
    WindowProbe* m_windows = nullptr;

private:
    Sound m_sound;
};

}  // namespace lullabrook::test
