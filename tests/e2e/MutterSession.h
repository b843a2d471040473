#pragma once

// A private headless Mutter, GNOME's compositor, as a Wayland session for
// the end-to-end tests: its own session bus (SessionBus), its own runtime,
// configuration and data folders, one virtual 1024 x 768 monitor, no X11,
// all started and stopped by process id. Keys go through the compositor as
// a user's do, by Mutter's own remote-desktop interface on that bus (a
// session of the test's own connection, which Mutter gives a virtual
// keyboard).

#include "tests/support/SessionBus.h"
#include "tests/support/Subprocess.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QDBusConnection;

namespace lullabrook::test {

class MutterSession {
public:
    // Empty when Mutter can run here, else why not.
    static std::string missingReason();

    // Starts Mutter and the remote-desktop session; throws
    // std::runtime_error when either does not come up within timeout.
    explicit MutterSession(std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));
    ~MutterSession();
    MutterSession(const MutterSession&) = delete;
    MutterSession& operator=(const MutterSession&) = delete;

    // base with what a program needs in this session: the display, Qt's
    // Wayland platform, no X11, and runtimeFolder as its XDG_RUNTIME_DIR.
    std::vector<std::string> programEnvironment(std::vector<std::string> base,
                                                const std::string& runtimeFolder) const;

    // Presses and releases a key, by its X keysym (0xff53 is Right).
    void pressKey(unsigned keysym);

private:
    std::filesystem::path m_folder;
    std::unique_ptr<SessionBus> m_bus;
    std::unique_ptr<Subprocess> m_mutter;
    std::string m_connectionName;
    std::string m_session;  // the remote-desktop session's object path
};

}  // namespace lullabrook::test
