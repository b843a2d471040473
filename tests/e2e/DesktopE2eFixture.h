#pragma once

// The fixture of the end-to-end tests on a private X display with a window
// manager (DesktopSession): skipped where the display's tools or the sound
// server are missing, then the session and the program's folder, and by
// default the recorded sound server of E2eFixture.

#include "tests/e2e/DesktopSession.h"
#include "tests/e2e/E2eFixture.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <optional>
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

    // Waits for the mixer and the splash in front of it with the focus,
    // closes the splash with a key and waits until the mixer has the
    // keyboard back.
    void passTheSplash(TopLevelWindow& mixer) {
        using namespace std::chrono_literals;
        const std::optional<TopLevelWindow> main = m_session->windowOf(m_program->pid(), kMainCaption, 10s);
        ASSERT_TRUE(main) << "the mixer is not on the screen";
        mixer = *main;
        ASSERT_TRUE(
            pollUntil([&] { return m_windows->viewableWindowsOf(m_program->pid()).size() == 2; }, 10s))
            << "the splash is not up";
        ASSERT_TRUE(pollUntil(
            [&] { return m_windows->focusedTopLevel() != mixer.id && m_windows->focusedTopLevel() != 0; },
            5s))
            << "the splash does not have the focus";
        m_session->typeKeys({"x"});
        ASSERT_TRUE(m_session->waitForFocus(mixer.id, 5s)) << "the mixer did not get the keyboard back";
    }

    // Whether title `channel` of the mixer shows the colour of a playing
    // channel over most of it, as the screen shows it.
    bool titleIsActive(const TopLevelWindow& mixer, int channel) {
        const int menuBarHeight = mixer.height - kClientHeight;
        return m_windows->shareOfColour(mixer.id, 4, menuBarHeight + 24 * (channel + 1) + 4, 88, 16,
                                        kActiveTitle) > 0.5;
    }
    // Whether, within 5 s, the titles of exactly the channels in active
    // show that colour.
    bool titlesShow(const TopLevelWindow& mixer, std::initializer_list<int> active) {
        using namespace std::chrono_literals;
        return pollUntil(
            [&] {
                for (int i = 0; i < kChannels; ++i)
                    if (titleIsActive(mixer, i) !=
                        (std::find(active.begin(), active.end(), i) != active.end()))
                        return false;
                return true;
            },
            5s);
    }

    // The titles' colour while their channel plays, as the screen shows it.
    static constexpr unsigned long kActiveTitle = 0x90C090;

    std::unique_ptr<DesktopSession> m_session;
    WindowProbe* m_windows = nullptr;

private:
    Sound m_sound;
};

}  // namespace lullabrook::test
