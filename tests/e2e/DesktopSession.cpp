/*
 * Sends input to a private X display by running xdotool as a child process, and learns the outcome
 * by polling the window probe. typeKeys and click return once xdotool has exited, not once the
 * program has reacted, so a test follows them with waitForFocus, windowOf or a check of its own.
 * DISPLAY is set for the child alone.
 */
#include "tests/e2e/DesktopSession.h"

#include "tests/support/Subprocess.h"

#include <stdexcept>
#include <thread>

namespace lullabrook::test {

namespace {

using namespace std::chrono_literals;
constexpr auto kClickSpacing = 1000ms;

}  // namespace

std::string DesktopSession::missingTool() {
    if (!VirtualDisplay::installed())
        return "Xvfb";
    if (!WindowManager::installed())
        return "openbox";
    if (!Subprocess::onPath("xdotool"))
        return "xdotool";
    return {};
}

// The members are built in the order of their declaration: m_display must stay first, as the other
// two take its name, and it is destroyed last.
DesktopSession::DesktopSession() : m_windowManager(m_display.name()), m_windows(m_display.name()) {}

std::string DesktopSession::missingReason() {
    const std::string tool = missingTool();
    return tool.empty() ? "" : tool + " is not installed";
}

std::vector<std::string> DesktopSession::programEnvironment(std::vector<std::string> base,
                                                            const std::string& runtimeFolder) const {
    return withVariables(std::move(base), {"DISPLAY=" + m_display.name(), "QT_QPA_PLATFORM=xcb",
                                           "XDG_RUNTIME_DIR=" + runtimeFolder});
}

void DesktopSession::typeKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "100"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    const ProcessResult result =
        Subprocess::run(argv, withVariables(currentEnvironment(), {"DISPLAY=" + m_display.name()}));
    if (result.exitStatus != 0)
        throw std::runtime_error("xdotool key failed");
}

void DesktopSession::click(unsigned long window, int x, int y) {
    // The wait runs from the end of the last xdotool run: after one that ended at 3.0 s, the next
    // starts no earlier than 4.0 s. The first click waits for nothing.
    if (m_lastClick)
        std::this_thread::sleep_until(*m_lastClick + kClickSpacing);
    // The X server handles the move and the click in order, so no --sync is
    // needed (it would wait for ever when the pointer is on that spot
    // already).
    const ProcessResult result =
        Subprocess::run({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
                         std::to_string(y), "click", "1"},
                        withVariables(currentEnvironment(), {"DISPLAY=" + m_display.name()}));
    // Set before the exit status is checked, since a failed run may still have pressed the button.
    m_lastClick = std::chrono::steady_clock::now();
    if (result.exitStatus != 0)
        throw std::runtime_error("xdotool click failed");
}

bool DesktopSession::waitForFocus(unsigned long window, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_windows.focusedTopLevel() != window) {
        // Checked after the look at the focus, so a timeout of zero still looks once.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::optional<TopLevelWindow> DesktopSession::windowOf(pid_t pid, const std::string& caption,
                                                       std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // When several windows share the caption, the first in the probe's order is returned.
        for (const TopLevelWindow& w : m_windows.viewableWindowsOf(pid))
            if (w.name == caption)
                return w;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

}  // namespace lullabrook::test
