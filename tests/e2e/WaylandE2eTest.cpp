// The built program in a Wayland session: a private headless Weston
// compositor with its desktop shell, and a private sound server. Keys and
// clicks go through the compositor's seat to the window it gives them to,
// windows are closed by the compositor's close request, and the screen is
// read back through Weston's own screenshooter.

#include "tests/e2e/WaylandE2eFixture.h"

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <filesystem>
#include <optional>

namespace lullabrook::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The title bar the program draws on a compositor that leaves decorations
// to it, and its buttons, in pixels.
constexpr int kTitleBarHeight = 22;
constexpr int kTitleButton = 16;
constexpr int kTitleButtonMargin = 2;
const QColor kActiveTitle(144, 192, 144);

// Light Rain one step above its default level, and a channel one step above
// off, in dB relative to the recording.
constexpr double kRainAfterRightDb = -18.0;
constexpr double kQuietestStepDb = -28.5;

bool near(double db, double wanted) {
    return std::abs(db - wanted) <= kLevelToleranceDb;
}

// The mixer's client area on the screen: the decoration that Qt draws on
// Wayland and the menu bar lie above it, the window's lower edge below.
QRect clientArea(const WaylandWindow& mixer, int bottomEdge) {
    return QRect(mixer.x + (mixer.width - kClientWidth) / 2,
                 mixer.y + mixer.height - bottomEdge - kClientHeight, kClientWidth, kClientHeight);
}

// The share of the pixels of a rectangle of the image that have a colour.
double shareOf(const QImage& image, const QRect& rect, const QColor& colour) {
    int hits = 0, all = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x, ++all)
            hits += image.pixelColor(x, y) == colour;
    return all ? static_cast<double>(hits) / all : 0.0;
}

class WaylandE2eTest : public WaylandE2eFixture {
protected:
    void startProgram() { startProgramWith(programEnvironment(m_server->clientEnvironment())); }

    std::vector<WaylandWindow> waitForWindows(std::size_t count, std::chrono::milliseconds timeout) {
        pollUntil([&] { return m_compositor->windowsOf(m_program->pid()).size() == count; }, timeout);
        return m_compositor->windowsOf(m_program->pid());
    }

    QImage screenshot() {
        const fs::path shot = m_compositor->screenshot();
        EXPECT_FALSE(shot.empty()) << "Weston's screenshooter wrote nothing";
        QImage image(QString::fromStdString(shot.string()));
        if (const char* keep = std::getenv("LULLABROOK_SCREENSHOT_DIR"); keep && !shot.empty()) {
            // For a person to look at: the screenshots of a run, kept.
            fs::copy_file(shot, fs::path(keep) / ("wayland-" + std::to_string(++m_shots) + ".png"),
                          fs::copy_options::overwrite_existing);
        }
        return image;
    }

    int m_shots = 0;
};

// The whole of one session on Wayland: start-up with Light Rain under the
// splash, which stays over the mixer even when the mixer is clicked, the
// splash going after its time, keys moving the scroll bars, and the close
// button of its title bar ending the program with status 0.
TEST_F(WaylandE2eTest, PlaysUnderTheSplashKeysReachTheMixerAfterItAndClosingEndsQuietly) {
    startProgram();
    ASSERT_TRUE(m_listener->waitFor([](const Levels& l) { return onlyThese(l, {kLightRain}); }, 20s))
        << "Light Rain alone at " << kDefaultLevelDb
        << " dB was not heard; last window: " << m_listener->last();

    // The splash is on top of the mixer and has the keyboard.
    std::vector<WaylandWindow> windows = waitForWindows(2, 10s);
    ASSERT_EQ(windows.size(), 2u) << "expected the mixer and the About window";
    ASSERT_NE(windows[0].title, kMainCaption) << "the splash is not on top";
    const WaylandWindow about = windows[0];
    const WaylandWindow mixer = windows[1];
    ASSERT_EQ(mixer.title, kMainCaption);
    EXPECT_TRUE(pollUntil([&] { return m_compositor->windowsOf(m_program->pid()).front().focused; }, 3s))
        << "the About window does not have the keyboard";
    // Weston leaves the decoration to the program: a border as wide on the
    // left and right as at the bottom, the title bar on top.
    const int sideEdge = (mixer.width - kClientWidth) / 2;
    // The program's own title bar sits in a 1-pixel border (Qt's own
    // decoration has 3 on each side).
    ASSERT_EQ(sideEdge, 1) << "the mixer is " << mixer.width << " wide: its title bar is not the program's";
    const QImage splash = screenshot();
    ASSERT_FALSE(splash.isNull());
    const QRect aboutRect(about.x, about.y, about.width, about.height);
    EXPECT_GT(
        shareOf(splash, aboutRect.adjusted(20, 20, -20, -20), splash.pixelColor(about.x + 4, about.y + 4)),
        0.5)
        << "the About window is not on the screen where the compositor says";

    // A click on the mixer's header, beside the splash: the splash belongs
    // to the mixer, so it stays in front of it (a window of its own would
    // fall behind the mixer the click brings up).
    const QRect client = clientArea(mixer, sideEdge);
    QPoint header;
    for (const QPoint candidate : {client.topLeft() + QPoint(48, 12), client.topLeft() + QPoint(136, 12)})
        if (!aboutRect.contains(candidate))
            header = candidate;
    ASSERT_FALSE(header.isNull()) << "the splash covers the mixer's header";
    m_compositor->click(header.x(), header.y());
    const auto mixerInFront = [&] {
        const std::vector<WaylandWindow> now = m_compositor->windowsOf(m_program->pid());
        return now.size() == 2 && now[0].id == mixer.id;
    };
    EXPECT_FALSE(pollUntil(mixerInFront, 1s)) << "the mixer came in front of its splash";

    // The splash goes after its 5000 ms, never sooner; the mixer stays and
    // has the keyboard.
    pollUntil([&] { return m_compositor->windowsOf(m_program->pid()).size() == 1; }, 30s);
    EXPECT_GE(Clock::now() - m_started, 5000ms) << "the splash was hidden before its time";
    windows = m_compositor->windowsOf(m_program->pid());
    ASSERT_EQ(windows.size(), 1u) << "the About window was not hidden after the splash time";
    EXPECT_EQ(windows[0].id, mixer.id);
    // The compositor hands the keyboard on once the splash's surface is
    // gone, which may take a moment after it left the screen.
    ASSERT_TRUE(pollUntil([&] { return m_compositor->windowsOf(m_program->pid()).front().focused; }, 5s))
        << "the mixer does not have the keyboard after the splash";

    // Keys reach the mixer's scroll bars: Right moves Light Rain's one step
    // up; Tab goes to Heavy Rain's, and Right starts it at the quietest step.
    m_listener->skipToNow();
    m_compositor->pressKey(KEY_RIGHT);
    ASSERT_TRUE(m_listener->waitFor(
        [](const Levels& l) { return near(l[kLightRain], kRainAfterRightDb) && l[3] < kSilentBelowDb; }, 10s))
        << "Right did not raise Light Rain to " << kRainAfterRightDb
        << " dB; last window: " << m_listener->last();
    m_compositor->pressKey(KEY_TAB);
    m_compositor->pressKey(KEY_RIGHT);
    ASSERT_TRUE(m_listener->waitFor(
        [](const Levels& l) { return near(l[kLightRain], kRainAfterRightDb) && near(l[3], kQuietestStepDb); },
        10s))
        << "Tab and Right did not start Heavy Rain at " << kQuietestStepDb
        << " dB; last window: " << m_listener->last();

    // On the screen: Light Rain's title green, and the focus cue on Heavy
    // Rain's scroll bar, the one the keys now move.
    const QImage mixed = screenshot();
    ASSERT_FALSE(mixed.isNull());
    EXPECT_GT(shareOf(mixed, QRect(client.left() + 4, client.top() + 72 + 4, 88, 16), kActiveTitle), 0.5)
        << "Light Rain's title is not green on the screen";
    const QRect heavyRainBar(client.left() + 97, client.top() + 96, 78, 25);
    const QColor cue = mixed.pixelColor(heavyRainBar.left() + 40, heavyRainBar.top());
    EXPECT_GT(shareOf(mixed, QRect(heavyRainBar.left() + 2, heavyRainBar.top(), 74, 1), cue), 0.9);
    EXPECT_LT(shareOf(mixed, QRect(heavyRainBar.left() + 2, heavyRainBar.top() - 24, 74, 1), cue), 0.1)
        << "the scroll bar without the focus shows the cue too";

    // The close button of the title bar, the rightmost thing on it, ends the
    // program with status 0 and its sound with it.
    const WaylandWindow shown = m_compositor->windowsOf(m_program->pid()).front();
    m_compositor->click(shown.x + shown.width - sideEdge - kTitleButtonMargin - kTitleButton / 2,
                        shown.y + sideEdge + kTitleBarHeight / 2);
    const std::optional<int> status = m_program->waitFor(15s);
    ASSERT_TRUE(status) << "the program did not end after its window's close request";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(m_server->waitForSinkInputs(0, 5s)) << "an output stream outlived the program";
    m_listener->skipToNow();
    EXPECT_TRUE(m_listener->waitFor([](const Levels& l) { return onlyThese(l, {}); }, 5s))
        << "sound went on after the program ended; last window: " << m_listener->last();
}

// Left alone, the splash goes after its time and the mixer takes the
// keyboard back: the compositor gives it the keys, Light Rain's scroll bar,
// which took the focus at start-up, wears the focus frame before any key is
// pressed, and Right moves Light Rain one step up.
TEST_F(WaylandE2eTest, AfterTheSplashTheMixerHasTheKeyboardAndShowsIt) {
    startProgram();
    std::vector<WaylandWindow> windows = waitForWindows(2, 20s);
    ASSERT_EQ(windows.size(), 2u) << "expected the mixer and the About window";
    const WaylandWindow mixer = windows[1];
    ASSERT_EQ(mixer.title, kMainCaption);
    ASSERT_TRUE(pollUntil([&] { return m_compositor->windowsOf(m_program->pid()).front().focused; }, 5s))
        << "the About window does not have the keyboard";
    ASSERT_TRUE(pollUntil([&] { return m_compositor->windowsOf(m_program->pid()).size() == 1; }, 30s))
        << "the About window was not hidden after the splash time";
    ASSERT_TRUE(pollUntil([&] { return m_compositor->windowsOf(m_program->pid()).front().focused; }, 5s))
        << "the compositor did not give the mixer the keyboard after the splash";

    const int sideEdge = (mixer.width - kClientWidth) / 2;
    const QRect client = clientArea(mixer, sideEdge);
    const QRect lightRainBar(client.left() + 97, client.top() + 72, 78, 25);
    const auto showsFocusFrame = [&](const QImage& image) {
        const QColor frame = image.pixelColor(lightRainBar.left() + 40, lightRainBar.top());
        return shareOf(image, QRect(lightRainBar.left() + 2, lightRainBar.top(), 74, 1), frame) > 0.9 &&
               shareOf(image, QRect(lightRainBar.left() + 2, lightRainBar.top() - 24, 74, 1), frame) < 0.1;
    };
    EXPECT_TRUE(pollUntil([&] { return showsFocusFrame(screenshot()); }, 5s))
        << "Light Rain's scroll bar shows no focus frame after the splash";

    m_listener->skipToNow();
    m_compositor->pressKey(KEY_RIGHT);
    EXPECT_TRUE(m_listener->waitFor(
        [](const Levels& l) { return near(l[kLightRain], kRainAfterRightDb) && l[3] < kSilentBelowDb; }, 10s))
        << "Right did not raise Light Rain to " << kRainAfterRightDb
        << " dB; last window: " << m_listener->last();
}

}  // namespace
}  // namespace lullabrook::test
