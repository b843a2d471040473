#pragma once

#include "tests/support/SessionBus.h"
#include "tests/support/Subprocess.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lullabrook::test {

// A private KWin Wayland session for an end-to-end test: a session bus of
// its own (dbus-daemon), and KWin on its virtual back end with a script of
// the test's that reports the active window and the stacking order each time
// a window comes, goes or is activated. Debian's kwin_wayland carries a file
// capability (cap_sys_resource), with which the kernel does not let it start
// as a child of the test; the session runs a copy of it without one.
// Everything it starts is stopped by its process id.
class KWinSession {
public:
    // What the session needs and this machine lacks, as a reason to skip,
    // or empty.
    static std::string missingReason();

    // Starts the bus and KWin and loads the script; throws
    // std::runtime_error when either does not come up.
    KWinSession();
    ~KWinSession();
    KWinSession(const KWinSession&) = delete;
    KWinSession& operator=(const KWinSession&) = delete;

    // The compositor's socket, a full path, for WAYLAND_DISPLAY.
    std::string displayName() const;
    // base with what a program of this session needs: the compositor,
    // Qt's Wayland platform, no X display, and a private XDG_RUNTIME_DIR.
    std::vector<std::string> programEnvironment(std::vector<std::string> base,
                                                const std::string& runtimeFolder) const;

    // KWin's last report: the caption of the active window (empty when
    // none), and every window's caption from the bottom of the stack to its
    // top.
    struct Report {
        std::string active;
        std::vector<std::string> stack;
    };
    Report lastReport();
    // The report as one line, for failure messages.
    static std::string describe(const Report& report);

private:
    void stop();

    std::filesystem::path m_folder;
    std::unique_ptr<SessionBus> m_bus;
    std::unique_ptr<Subprocess> m_kwin;
};

}  // namespace lullabrook::test
