// The built program on a private X display with a window manager and a
// private sound server, seen and heard as a user would: what sounds after
// start-up and how loud, which window is in front, when the splash goes,
// what a click on a title and keys typed on the display do, and how the
// program ends when its window is closed.
//
// The program runs from a folder of its own whose recordings are pure tones,
// one frequency per channel, so the recorded output tells exactly which
// channels sound and at what level.

#include "tests/e2e/DesktopE2eFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace lullabrook::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The About window's client area in pixels.
constexpr int kAboutWidth = 492;
constexpr int kAboutHeight = 283;

class ProgramE2eTest : public DesktopE2eFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(LULLABROOK_APP_DIR) / "h_point.cur"))
            << "the build's cursor file is missing: build the target lullabrook_assets";
        DesktopE2eFixture::SetUp();
    }

    void startProgram() {
        const char* path = std::getenv("PATH");
        startProgramWith(
            withVariables(programEnvironment(m_server->clientEnvironment()),
                          {"PATH=" + m_folder->tools() + ":" + (path ? path : "/usr/bin:/bin")}));
    }

    // The program's viewable windows, bottom of the stack first, once there
    // are `count` of them.
    std::vector<TopLevelWindow> waitForWindows(std::size_t count, std::chrono::milliseconds timeout) {
        pollUntil([&] { return m_windows->viewableWindowsOf(m_program->pid()).size() == count; }, timeout);
        return m_windows->viewableWindowsOf(m_program->pid());
    }

    static const TopLevelWindow* findMain(const std::vector<TopLevelWindow>& windows) {
        for (const TopLevelWindow& w : windows)
            if (w.name == kMainCaption)
                return &w;
        return nullptr;
    }

    // Starts the program and waits for its first two windows, the mixer and
    // the splash: `windows` holds what is up then, `mixer` the one with the
    // main window's caption.
    void startWithTheSplash(std::vector<TopLevelWindow>& windows, TopLevelWindow& mixer) {
        startProgram();
        windows = waitForWindows(2, 20s);
        const TopLevelWindow* main = findMain(windows);
        ASSERT_NE(main, nullptr) << "the mixer did not come up with the splash";
        mixer = *main;
    }

    // Starts the program and waits until the splash has gone by itself and
    // the mixer has the focus.
    void startPastTheSplash(TopLevelWindow& mixer) {
        std::vector<TopLevelWindow> windows;
        ASSERT_NO_FATAL_FAILURE(startWithTheSplash(windows, mixer));
        ASSERT_TRUE(
            pollUntil([&] { return m_windows->viewableWindowsOf(m_program->pid()).size() == 1; }, 30s))
            << "the splash did not go";
        ASSERT_TRUE(waitForFocus(mixer.id, 5s)) << "the mixer does not have the focus after the splash";
    }

    // A real pointer click (through the XTEST extension) in the middle of
    // title `channel` of the mixer window.
    void clickTitle(const TopLevelWindow& main, int channel) {
        const int menuBarHeight = main.height - kClientHeight;
        m_session->click(main.id, 48, menuBarHeight + 24 * (channel + 1) + 12);
    }

    void typeKeys(const std::vector<std::string>& keys) { m_session->typeKeys(keys); }
    bool waitForFocus(unsigned long window, std::chrono::milliseconds timeout) {
        return m_session->waitForFocus(window, timeout);
    }

    // The program's viewable window other than the mixer, once there is
    // exactly one such, with the input focus; nullopt after timeout.
    std::optional<TopLevelWindow> waitForSecondWindow(unsigned long mixer,
                                                      std::chrono::milliseconds timeout) {
        std::optional<TopLevelWindow> second;
        pollUntil(
            [&] {
                second.reset();
                const auto windows = m_windows->viewableWindowsOf(m_program->pid());
                for (const TopLevelWindow& w : windows)
                    if (w.id != mixer)
                        second = w;
                return windows.size() == 2 && second && m_windows->focusedTopLevel() == second->id;
            },
            timeout);
        return second;
    }
};

// The whole of one session: start-up, the splash going, a channel switched
// on and off by its title, Light Rain off and on again, and the window
// closed while it plays.
TEST_F(ProgramE2eTest, StartsWithLightRainUnderTheSplashTitlesToggleAndClosingEndsQuietly) {
    startProgram();

    // Start-up: Light Rain alone, at its default level.
    const auto rain = m_listener->waitFor([](const Levels& l) { return onlyThese(l, {kLightRain}); }, 20s);
    ASSERT_TRUE(rain) << "Light Rain alone at " << kDefaultLevelDb
                      << " dB was not heard; last window: " << m_listener->last();

    // By then start-up is over: the mixer and the About window are up, and
    // the About window comes in front of the mixer with the focus (the X
    // server sees the raise and the focus at the program's next flush).
    std::vector<TopLevelWindow> windows = waitForWindows(2, 10s);
    ASSERT_EQ(windows.size(), 2u) << "expected the mixer and the About window";
    const TopLevelWindow* main = findMain(windows);
    ASSERT_NE(main, nullptr) << "no window captioned " << kMainCaption;
    const TopLevelWindow about = windows[0].id == main->id ? windows[1] : windows[0];
    const TopLevelWindow mixer = *main;
    const auto aboutInFront = [&] {
        const std::vector<TopLevelWindow> now = m_windows->viewableWindowsOf(m_program->pid());
        return !now.empty() && now.back().id == about.id;
    };
    EXPECT_TRUE(pollUntil(aboutInFront, 3s)) << "the About window is not in front of the mixer";
    EXPECT_TRUE(pollUntil([&] { return m_windows->focusedTopLevel() == about.id; }, 3s))
        << "the About window does not have the focus";
    // The About window's client area inside its dialog border, which the
    // program draws itself: the window manager puts no frame around a
    // window without a title bar. The sizes are of the program's windows,
    // without the frames the window manager adds.
    const int aboutBorder = about.width - kAboutWidth;
    EXPECT_EQ(about.height - kAboutHeight, aboutBorder)
        << "the About window is " << about.width << " x " << about.height;
    EXPECT_GE(aboutBorder, 0);
    EXPECT_LE(aboutBorder, 8);
    EXPECT_EQ(mixer.width, kClientWidth);
    const int menuBarHeight = mixer.height - kClientHeight;
    ASSERT_GT(menuBarHeight, 10) << "the mixer has no room for its menu bar above the client area";
    ASSERT_LT(menuBarHeight, 60);

    // The splash goes after its 5000 ms, never sooner (the timer starts
    // after the program does), and the mixer stays.
    pollUntil([&] { return m_windows->viewableWindowsOf(m_program->pid()).size() == 1; }, 30s);
    const auto splashGone = Clock::now();
    windows = m_windows->viewableWindowsOf(m_program->pid());
    ASSERT_EQ(windows.size(), 1u) << "the About window was not hidden after the splash time";
    EXPECT_EQ(windows.front().id, mixer.id);
    EXPECT_GE(splashGone - m_started, 5000ms) << "the splash was hidden before its time";

    // A click on an off channel's title brings it in at the default level
    // beside Light Rain; a second click switches it off again.
    constexpr int kWhiteNoise = 9;
    m_listener->skipToNow();
    ASSERT_NO_FATAL_FAILURE(clickTitle(mixer, kWhiteNoise));
    ASSERT_TRUE(m_listener->waitFor(
        [](const Levels& l) {
            return onlyThese(l, {kLightRain, kWhiteNoise});
        },
        10s))
        << "the first click did not switch channel 9 on; last window: " << m_listener->last();
    ASSERT_NO_FATAL_FAILURE(clickTitle(mixer, kWhiteNoise));
    ASSERT_TRUE(m_listener->waitFor([](const Levels& l) { return onlyThese(l, {kLightRain}); }, 10s))
        << "the second click did not switch channel 9 off; last window: " << m_listener->last();

    // Light Rain off: silence, and the program lets its output stream go.
    ASSERT_NO_FATAL_FAILURE(clickTitle(mixer, kLightRain));
    ASSERT_TRUE(m_listener->waitFor([](const Levels& l) { return onlyThese(l, {}); }, 10s))
        << "a click on Light Rain's title did not silence it; last window: " << m_listener->last();
    EXPECT_TRUE(m_server->waitForSinkInputs(0, 15s)) << "the program keeps an output stream open in silence";

    // Light Rain on again, then the window's close request while it plays.
    ASSERT_NO_FATAL_FAILURE(clickTitle(mixer, kLightRain));
    ASSERT_TRUE(m_listener->waitFor([](const Levels& l) { return onlyThese(l, {kLightRain}); }, 10s))
        << "a click on Light Rain's title did not bring it back; last window: " << m_listener->last();
    m_windows->sendCloseRequest(mixer.id);
    const std::optional<int> status = m_program->waitFor(15s);
    ASSERT_TRUE(status) << "the program did not end after its window's close request";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(m_server->waitForSinkInputs(0, 5s)) << "an output stream outlived the program";
    m_listener->skipToNow();
    EXPECT_TRUE(m_listener->waitFor([](const Levels& l) { return onlyThese(l, {}); }, 5s))
        << "sound went on after the program ended; last window: " << m_listener->last();
}

// Closing the mixer while the splash is still up ends the program at once,
// with the splash, and with status 0.
TEST_F(ProgramE2eTest, ClosingDuringTheSplashEndsTheProgram) {
    std::vector<TopLevelWindow> windows;
    TopLevelWindow mixer;
    ASSERT_NO_FATAL_FAILURE(startWithTheSplash(windows, mixer));
    ASSERT_EQ(windows.size(), 2u) << "the splash is not up";
    m_windows->sendCloseRequest(mixer.id);
    const std::optional<int> status = m_program->waitFor(15s);
    ASSERT_TRUE(status) << "the program did not end after its window's close request";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(m_windows->viewableWindowsOf(m_program->pid()).empty());
    EXPECT_TRUE(m_server->waitForSinkInputs(0, 5s)) << "an output stream outlived the program";
}

// Keys typed on the display: a character closes the splash at once (the
// window is unloaded, not merely hidden as the splash timer would), and in
// the Instructions window the first Tab goes from the picture to the visit
// button, which Space presses.
TEST_F(ProgramE2eTest, AKeyClosesTheSplashAtOnceAndTabThenSpacePressesTheInstructionsVisitButton) {
    std::vector<TopLevelWindow> windows;
    TopLevelWindow mixer;
    ASSERT_NO_FATAL_FAILURE(startWithTheSplash(windows, mixer));
    ASSERT_EQ(windows.size(), 2u) << "the splash is not up";
    const TopLevelWindow splash = windows[0].id == mixer.id ? windows[1] : windows[0];
    ASSERT_TRUE(waitForFocus(splash.id, 5s)) << "the splash does not have the focus";

    ASSERT_NO_FATAL_FAILURE(typeKeys({"x"}));
    EXPECT_TRUE(pollUntil([&] { return !m_windows->exists(splash.id); }, 3s))
        << "the splash did not close on x";
    ASSERT_TRUE(waitForFocus(mixer.id, 5s)) << "the mixer did not get the keyboard back";

    ASSERT_NO_FATAL_FAILURE(typeKeys({"alt+h", "i"}));
    const std::optional<TopLevelWindow> instructions = waitForSecondWindow(mixer.id, 10s);
    ASSERT_TRUE(instructions && instructions->name == "Lullabrook Instructions")
        << "Help > Instructions did not bring up the Instructions window with the focus";
    ASSERT_NO_FATAL_FAILURE(typeKeys({"Tab", "space"}));
    EXPECT_TRUE(pollUntil([&] { return !m_folder->opened().empty(); }, 10s))
        << "the visit button did not open the web site";
    EXPECT_EQ(m_folder->opened(), "https://lullabrook.example\n");
    EXPECT_TRUE(m_windows->exists(instructions->id) && m_windows->focusedTopLevel() == instructions->id)
        << "the Instructions window did not stay open";
}

// The desktop's opener fails (xdg-open's status 3: no method available):
// the visit button says so in the program's message box, and the window
// that has the button stays open once the message is closed.
TEST_F(ProgramE2eTest, AFailingOpenerGivesTheBrowserMessageAndTheWindowStays) {
    m_folder->setOpenerStatus(3);
    std::vector<TopLevelWindow> windows;
    TopLevelWindow mixer;
    ASSERT_NO_FATAL_FAILURE(startWithTheSplash(windows, mixer));
    const TopLevelWindow splash = windows[0].id == mixer.id ? windows[1] : windows[0];
    ASSERT_TRUE(waitForFocus(splash.id, 5s)) << "the splash does not have the focus";
    ASSERT_NO_FATAL_FAILURE(typeKeys({"x"}));
    ASSERT_TRUE(waitForFocus(mixer.id, 5s)) << "the mixer did not get the keyboard back";

    ASSERT_NO_FATAL_FAILURE(typeKeys({"alt+h", "i"}));
    const std::optional<TopLevelWindow> instructions = waitForSecondWindow(mixer.id, 10s);
    ASSERT_TRUE(instructions) << "Help > Instructions did not bring up the Instructions window";
    ASSERT_NO_FATAL_FAILURE(typeKeys({"Tab", "space"}));
    const std::optional<TopLevelWindow> box = m_session->windowOf(m_program->pid(), "Error", 10s);
    ASSERT_TRUE(box) << "no message box after the opener failed";
    EXPECT_EQ(m_folder->opened(), "https://lullabrook.example\n");
    ASSERT_TRUE(waitForFocus(box->id, 5s)) << "the message box does not have the focus";
    ASSERT_NO_FATAL_FAILURE(typeKeys({"Return"}));
    EXPECT_TRUE(pollUntil([&] { return !m_windows->exists(box->id); }, 5s))
        << "Return did not close the message";
    EXPECT_TRUE(waitForFocus(instructions->id, 5s)) << "the Instructions window did not stay open";
    EXPECT_TRUE(m_program->running());
}

// The About window opened from Help > About, once the splash has gone:
// Return and Escape close it, Left does not.
TEST_F(ProgramE2eTest, HelpAboutClosesOnReturnAndOnEscapeButNotOnLeft) {
    TopLevelWindow mixer;
    ASSERT_NO_FATAL_FAILURE(startPastTheSplash(mixer));

    for (const char* key : {"Return", "Escape"}) {
        SCOPED_TRACE(key);
        ASSERT_NO_FATAL_FAILURE(typeKeys({"alt+h", "a"}));
        const std::optional<TopLevelWindow> about = waitForSecondWindow(mixer.id, 10s);
        ASSERT_TRUE(about) << "Help > About did not bring up the About window with the focus";
        if (std::string(key) == "Return") {
            // A key that yields no character; the window is looked at again
            // once the program has answered pings sent after it.
            ASSERT_NO_FATAL_FAILURE(typeKeys({"Left"}));
            EXPECT_TRUE(m_windows->roundTrip(about->id, 10s)) << "the program did not answer a ping";
            EXPECT_TRUE(m_windows->exists(about->id) && m_windows->focusedTopLevel() == about->id)
                << "Left closed the About window";
        }
        ASSERT_NO_FATAL_FAILURE(typeKeys({key}));
        EXPECT_TRUE(pollUntil([&] { return !m_windows->exists(about->id); }, 3s))
            << key << " did not close the About window";
        ASSERT_TRUE(waitForFocus(mixer.id, 5s)) << "the mixer did not get the keyboard back";
    }
    EXPECT_TRUE(m_program->running());
}

// Return on a focused command button clicks it: the Instructions window's
// visit button opens the web site, its Close button closes the window. In
// About, Alt with a letter yields no character and leaves the window open:
// a click on its visit button after the chord still finds it there (and
// opens the web site), and Ctrl with a letter, which yields one, closes it.
TEST_F(ProgramE2eTest, ReturnClicksTheFocusedButtonAndAltWithALetterLeavesAboutOpen) {
    TopLevelWindow mixer;
    ASSERT_NO_FATAL_FAILURE(startPastTheSplash(mixer));
    const auto openedCount = [&] {
        const std::string opened = m_folder->opened();
        return std::count(opened.begin(), opened.end(), '\n');
    };

    ASSERT_NO_FATAL_FAILURE(typeKeys({"alt+h", "i"}));
    const std::optional<TopLevelWindow> instructions = waitForSecondWindow(mixer.id, 10s);
    ASSERT_TRUE(instructions) << "Help > Instructions did not bring up the window with the focus";
    ASSERT_NO_FATAL_FAILURE(typeKeys({"Tab", "Return"}));
    EXPECT_TRUE(pollUntil([&] { return openedCount() == 1; }, 10s))
        << "Return did not press the visit button";
    ASSERT_NO_FATAL_FAILURE(typeKeys({"Tab", "Return"}));
    EXPECT_TRUE(pollUntil([&] { return !m_windows->exists(instructions->id); }, 5s))
        << "Return did not press Close";
    ASSERT_TRUE(waitForFocus(mixer.id, 5s)) << "the mixer did not get the keyboard back";

    ASSERT_NO_FATAL_FAILURE(typeKeys({"alt+h", "a"}));
    const std::optional<TopLevelWindow> about = waitForSecondWindow(mixer.id, 10s);
    ASSERT_TRUE(about) << "Help > About did not bring up the About window with the focus";
    ASSERT_NO_FATAL_FAILURE(typeKeys({"alt+x"}));
    // The middle of the visit button (the frame at 8, 8; the button at 136,
    // 168 in it, 257 by 41).
    m_session->click(about->id, 8 + 136 + 128, 8 + 168 + 20);
    EXPECT_TRUE(pollUntil([&] { return openedCount() == 2; }, 10s))
        << "the visit button was not there to click after Alt+x";
    EXPECT_TRUE(m_windows->exists(about->id)) << "Alt+x closed the About window";
    ASSERT_NO_FATAL_FAILURE(typeKeys({"ctrl+x"}));
    EXPECT_TRUE(pollUntil([&] { return !m_windows->exists(about->id); }, 5s)) << "Ctrl+x did not close About";
    EXPECT_TRUE(m_program->running());
}

}  // namespace
}  // namespace lullabrook::test
