// One mixer for each user, on a private X display with a window manager and
// a private sound server: a second start brings the running mixer to the
// front and ends with status 0, from in front of the splash, from under
// another program's window and from its minimised state, and it completes
// the launcher's startup notification; a start after the first was killed
// starts normally, and two
// starts at the same moment make one mixer between them. Both starts share
// one private runtime folder, as two starts of one user share theirs.
//
// The recordings are pure tones, so the recorded output tells how many
// times Light Rain plays: once at its default level, never twice.

#include "tests/e2e/DesktopE2eFixture.h"
#include "tests/e2e/LauncherProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>

namespace lullabrook::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class InstanceE2eTest : public DesktopE2eFixture {
protected:
    void TearDown() override {
        for (auto& program : m_programs)
            program->stop();
    }

    fs::path runtimeFolder() const { return m_folder->runtimeFolder(); }

    // Every start runs the same program with the same runtime folder, as
    // two starts of one user do.
    Subprocess& start(const std::vector<std::string>& launcherVariables = {}) {
        m_programs.push_back(
            launch(withVariables(programEnvironment(m_server->clientEnvironment()), launcherVariables)));
        return *m_programs.back();
    }

    // Whether Light Rain plays, once, at its default level from now on. Two
    // mixers would play it twice: 3 to 6 dB louder or, out of phase, quieter.
    bool hearLightRainOnce(std::chrono::milliseconds timeout) {
        m_listener->skipToNow();
        return m_listener->waitFor([](const Levels& l) { return onlyThese(l, {kLightRain}); }, timeout)
            .has_value();
    }

    // The mixer of the program with that process id, once it is on the screen.
    std::optional<TopLevelWindow> mixerOf(pid_t pid, std::chrono::milliseconds timeout) {
        return m_session->windowOf(pid, kMainCaption, timeout);
    }

    // Viewable top-level windows of any other program than pid (the window
    // manager's own windows carry no process id).
    std::size_t windowsNotOf(pid_t pid) {
        std::size_t count = 0;
        for (const TopLevelWindow& w : m_windows->topLevelWindows())
            if (w.viewable && w.pid > 0 && w.pid != pid)
                ++count;
        return count;
    }

    std::vector<std::unique_ptr<Subprocess>> m_programs;
};

// The splash is in front of the mixer after start-up; a second start puts
// the mixer in front, with the focus, and ends with status 0 having opened
// neither a window nor a sound stream.
TEST_F(InstanceE2eTest, ASecondStartBringsTheRunningMixerToTheFrontAndEnds) {
    Subprocess& first = start();
    ASSERT_TRUE(hearLightRainOnce(20s)) << "Light Rain was not heard; last window: " << m_listener->last();
    const std::optional<TopLevelWindow> mixer = mixerOf(first.pid(), 10s);
    ASSERT_TRUE(mixer) << "the mixer is not on the screen";
    ASSERT_TRUE(pollUntil(
        [&] {
            const auto windows = m_windows->viewableWindowsOf(first.pid());
            return windows.size() == 2 && windows.back().id != mixer->id;
        },
        10s))
        << "the splash is not in front of the mixer";

    Subprocess& second = start();
    const std::optional<int> status = second.waitFor(15s);
    ASSERT_TRUE(status) << "the second start did not end";
    EXPECT_EQ(*status, 0);

    EXPECT_TRUE(pollUntil(
        [&] {
            const auto windows = m_windows->viewableWindowsOf(first.pid());
            return !windows.empty() && windows.back().id == mixer->id;
        },
        5s))
        << "the mixer did not come in front of the splash";
    EXPECT_TRUE(pollUntil([&] { return m_windows->focusedTopLevel() == mixer->id; }, 5s))
        << "the mixer does not have the focus";
    EXPECT_EQ(windowsNotOf(first.pid()), 0u) << "the second start opened a window";
    EXPECT_EQ(m_server->sinkInputs().size(), 1u) << "more than one output stream";
    EXPECT_TRUE(hearLightRainOnce(5s))
        << "Light Rain does not play once; last window: " << m_listener->last();
    EXPECT_TRUE(first.running()) << "the first instance ended";
}

// The mixer minimised, or under another program's window that the user
// clicked last; then a second start, from the desktop's menu (a launcher's
// startup id with the time of the click, announced with "new:") or from a
// terminal (none). The mixer is on the screen again, not hidden, above the
// other window and with the focus, and the launcher sees the startup end
// ("remove:" with its id).
TEST_F(InstanceE2eTest, ASecondStartRestoresAMinimisedOrCoveredMixerFocusesItAndEndsTheStartup) {
    Subprocess& first = start();
    ASSERT_TRUE(hearLightRainOnce(20s)) << "Light Rain was not heard; last window: " << m_listener->last();
    const std::optional<TopLevelWindow> mixer = mixerOf(first.pid(), 10s);
    ASSERT_TRUE(mixer) << "the mixer is not on the screen";
    // The splash first goes by itself, so that the mixer is alone.
    ASSERT_TRUE(pollUntil([&] { return m_windows->viewableWindowsOf(first.pid()).size() == 1; }, 15s))
        << "the splash did not go";
    LauncherProbe desktop(m_session->displayName());
    unsigned long cover = 0;

    // Where the mixer is: whether it is on the screen, not hidden, in front
    // of the other window (the later of the two in the stacking order) and
    // focused.
    const auto hidden = [&] {
        const auto state = desktop.netWmState(mixer->id);
        return std::find(state.begin(), state.end(), "_NET_WM_STATE_HIDDEN") != state.end();
    };
    const auto describe = [&] {
        bool viewable = false, inFront = true;
        for (const TopLevelWindow& w : m_windows->topLevelWindows()) {
            if (w.id == mixer->id)
                viewable = w.viewable, inFront = true;
            else if (w.id == cover && w.viewable)
                inFront = false;
        }
        const bool focused = m_windows->focusedTopLevel() == mixer->id;
        return std::string(viewable ? "on the screen" : "not on the screen") + (hidden() ? ", hidden" : "") +
               (inFront ? ", in front" : ", behind the other window") + (focused ? ", focused" : ", not focused");
    };
    const std::string atFront = "on the screen, in front, focused";

    const struct {
        const char* name;
        bool minimise;  // else covered
        bool fromMenu;  // else from a terminal
    } cases[] = {
        {"minimised, from the menu", true, true},
        {"covered, from the menu", false, true},
        {"minimised, from a terminal", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.minimise) {
            desktop.requestMinimise(mixer->id);
            ASSERT_TRUE(pollUntil([&] { return hidden() && describe().starts_with("not on the screen"); }, 10s))
                << "the mixer was not minimised: " << describe();
        } else {
            cover = desktop.openWindow("Another program", mixer->x - 20, mixer->y - 20, mixer->width + 40,
                                       mixer->height + 40);
            ASSERT_TRUE(pollUntil([&] { return describe().find("behind") != std::string::npos; }, 10s))
                << "the other window does not cover the mixer: " << describe();
            // The user works in the other program last.
            m_session->click(cover, 10, 10);
            ASSERT_TRUE(m_session->waitForFocus(cover, 10s)) << "the other window did not take the focus";
        }
        const std::string startupId = c.fromMenu ? desktop.announceStartup("Lullabrook") : "";
        Subprocess& second = start(c.fromMenu ? std::vector<std::string>{"DESKTOP_STARTUP_ID=" + startupId}
                                              : std::vector<std::string>{});
        const std::optional<int> status = second.waitFor(15s);
        ASSERT_TRUE(status) << "the second start did not end";
        EXPECT_EQ(*status, 0);

        EXPECT_TRUE(pollUntil([&] { return describe() == atFront; }, 10s)) << "the mixer is " << describe();
        if (c.fromMenu) {
            const std::string removal = "remove: ID=" + startupId;
            EXPECT_TRUE(pollUntil(
                [&] {
                    const auto seen = desktop.startupMessages();
                    return std::find(seen.begin(), seen.end(), removal) != seen.end();
                },
                10s))
                << "the startup was not ended with \"" << removal << "\"; messages seen: "
                << ::testing::PrintToString(desktop.startupMessages());
        }
    }
    EXPECT_EQ(windowsNotOf(first.pid()), 0u) << "a second start opened a window";
    EXPECT_EQ(m_server->sinkInputs().size(), 1u) << "more than one output stream";
    EXPECT_TRUE(first.running()) << "the first instance ended";
}

// A crash leaves the socket file behind and no one holding the lock: the
// next start is the first again.
TEST_F(InstanceE2eTest, AStartAfterTheFirstWasKilledStartsNormally) {
    Subprocess& killed = start();
    ASSERT_TRUE(hearLightRainOnce(20s)) << "Light Rain was not heard; last window: " << m_listener->last();
    ASSERT_EQ(::kill(killed.pid(), SIGKILL), 0);
    ASSERT_TRUE(killed.waitFor(10s));
    ASSERT_TRUE(m_server->waitForSinkInputs(0, 10s));
    ASSERT_TRUE(fs::exists(runtimeFolder() / "lullabrook.socket")) << "nothing was left behind to test with";

    Subprocess& next = start();
    EXPECT_TRUE(hearLightRainOnce(20s))
        << "the next start plays no Light Rain; last window: " << m_listener->last();
    EXPECT_TRUE(mixerOf(next.pid(), 10s)) << "the next start shows no mixer";
    EXPECT_TRUE(next.running()) << "the next start ended";
    EXPECT_EQ(m_server->sinkInputs().size(), 1u);
}

// Two starts at once: the lock lets one of them be first; the other hands
// over to it once it listens, and ends with status 0.
TEST_F(InstanceE2eTest, TwoStartsAtTheSameMomentMakeOneMixer) {
    Subprocess& a = start();
    Subprocess& b = start();
    std::optional<int> status;
    Subprocess* running = nullptr;
    ASSERT_TRUE(pollUntil(
        [&] {
            if ((status = a.waitFor(0ms)))
                running = &b;
            else if ((status = b.waitFor(0ms)))
                running = &a;
            return status.has_value();
        },
        20s))
        << "neither start ended";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(hearLightRainOnce(20s))
        << "Light Rain does not play once; last window: " << m_listener->last();
    EXPECT_TRUE(mixerOf(running->pid(), 10s)) << "the remaining start shows no mixer";
    EXPECT_TRUE(running->running()) << "both starts ended";
    EXPECT_EQ(windowsNotOf(running->pid()), 0u);
    EXPECT_EQ(m_server->sinkInputs().size(), 1u);
}

}  // namespace
}  // namespace lullabrook::test
