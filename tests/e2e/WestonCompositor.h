#pragma once

#include "tests/support/Subprocess.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lullabrook::test {

// One top-level window as the compositor sees it.
struct WaylandWindow {
    unsigned long id = 0;
    pid_t pid = -1;
    int x = 0, y = 0;  // the window's geometry on the screen, title bar included
    int width = 0, height = 0;
    bool focused = false;  // has the keyboard focus of the test's seat
    std::string title;
};

// A private Weston compositor on its headless back end (1024 x 768, software
// rendering so that screenshots have pixels), with its desktop shell and the
// tests' compositor module: a seat whose keys and clicks the test sends, a
// list of the windows on the screen, and close requests. Its socket and
// runtime folder are its own; it is stopped by its process id.
class WestonCompositor {
public:
    // Whether weston and its headless back end are installed and the
    // module was built.
    static bool installed();
    // Why the program cannot be tested on this compositor here, or empty:
    // Weston as for installed(), and Qt's Wayland platform.
    static std::string missingReason();

    // Starts the compositor and waits until its module answers; throws
    // std::runtime_error when it does not come up within timeout.
    explicit WestonCompositor(std::chrono::milliseconds timeout = std::chrono::milliseconds(15000));
    ~WestonCompositor();  // stop(), then the folder is removed
    WestonCompositor(const WestonCompositor&) = delete;
    WestonCompositor& operator=(const WestonCompositor&) = delete;

    // The value of WAYLAND_DISPLAY for clients: the socket's absolute path,
    // so that a client needs no XDG_RUNTIME_DIR of the compositor's.
    std::string displayName() const;
    // base with what a program on this compositor needs on top: the display,
    // Qt's Wayland platform, no X display, and a private XDG_RUNTIME_DIR (so
    // that the program reaches no session service of the machine's user).
    std::vector<std::string> programEnvironment(std::vector<std::string> base,
                                                const std::string& runtimeFolder) const;
    pid_t pid() const { return m_process ? m_process->pid() : -1; }

    // The mapped top-level windows, top of the stack first.
    std::vector<WaylandWindow> windows();
    // Those of one process.
    std::vector<WaylandWindow> windowsOf(pid_t pid);
    // Presses and releases a key (a Linux key code), through the seat.
    void pressKey(unsigned int code);
    // A left click at a point of the screen, through the seat.
    void click(int x, int y);
    // The close request of the compositor, as when the user closes the window.
    void close(const WaylandWindow& window);
    // Writes a screenshot of the whole screen (PNG) with Weston's own
    // screenshooter; returns its path, or an empty path when none came.
    std::filesystem::path screenshot();

    // SIGTERM to the compositor's process id, a deadline, then SIGKILL.
    void stop();

private:
    std::vector<std::string> command(const std::string& line);

    std::filesystem::path m_folder;
    std::unique_ptr<Subprocess> m_process;
    int m_control = -1;
    int m_shots = 0;
};

}  // namespace lullabrook::test
