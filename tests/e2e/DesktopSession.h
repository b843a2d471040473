#pragma once

#include "tests/e2e/VirtualDisplay.h"
#include "tests/e2e/WindowManager.h"
#include "tests/e2e/WindowProbe.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace lullabrook::test {

// A private X session for an end-to-end test, as a user's desktop has one:
// an Xvfb display with a window manager, a probe that reads its windows,
// and the user's keys and clicks sent through the display's XTEST extension
// (xdotool). Everything it starts is stopped by its process id.
class DesktopSession {
public:
    // What an end-to-end test on X needs and this machine lacks ("Xvfb",
    // "openbox", "xdotool"), or empty when everything is there.
    static std::string missingTool();
    // The same as a reason to skip ("xdotool is not installed"), or empty.
    static std::string missingReason();

    // Starts the display and the window manager; throws std::runtime_error
    // when either does not come up.
    DesktopSession();

    const std::string& displayName() const { return m_display.name(); }
    WindowProbe& windows() { return m_windows; }

    // base with what a program of this session needs on top: the display,
    // Qt's X11 platform, and a private XDG_RUNTIME_DIR (so that the program
    // reaches no session service of the machine's user).
    std::vector<std::string> programEnvironment(std::vector<std::string> base,
                                                const std::string& runtimeFolder) const;

    // Keys typed on the display, as a keyboard does: each goes to the window
    // with the input focus. X keysym names ("x", "Return", "Tab", "space");
    // "alt+h" is a combination.
    void typeKeys(const std::vector<std::string>& keys);
    // A left click at (x, y) of window's own area. Two clicks are kept
    // apart by more than the toolkit's double-click time (400 ms unless the
    // desktop sets another), so that they never make a double click.
    void click(unsigned long window, int x, int y);

    // Whether the window gets the input focus within timeout.
    bool waitForFocus(unsigned long window, std::chrono::milliseconds timeout);
    // The viewable window of process pid with the given caption, once it is
    // on the screen; nullopt after timeout.
    std::optional<TopLevelWindow> windowOf(pid_t pid, const std::string& caption,
                                           std::chrono::milliseconds timeout);

private:
    VirtualDisplay m_display;
    WindowManager m_windowManager;
    WindowProbe m_windows;
    std::optional<std::chrono::steady_clock::time_point> m_lastClick;
};

}  // namespace lullabrook::test
