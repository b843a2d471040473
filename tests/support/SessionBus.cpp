/*
 * Runs a private dbus-daemon on a socket in a fresh temporary folder. The constructor returns only
 * once a dbus-send call over that socket has succeeded, so clients given sessionVariable() need no
 * wait of their own. The destructor stops the daemon before removing its folder.
 */
#include "tests/support/SessionBus.h"

#include <stdlib.h>
#include <stdexcept>
#include <thread>

namespace lullabrook::test {

namespace fs = std::filesystem;

bool SessionBus::installed() {
    return Subprocess::onPath("dbus-daemon") && Subprocess::onPath("dbus-send");
}

SessionBus::SessionBus(std::chrono::milliseconds timeout) {
    std::string pattern = (fs::temp_directory_path() / "lullabrook-bus-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("SessionBus: cannot make a temporary folder");
    m_folder = pattern;
    m_address = "unix:path=" + (m_folder / "session").string();
    // With --nofork the daemon stays in the process that Subprocess started, so stopping that
    // process id stops the bus itself.
    m_daemon = std::make_unique<Subprocess>(Subprocess::Options{
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + m_address}, {}, false, true});
    const std::vector<std::string> env = withVariables(currentEnvironment(), {sessionVariable()});
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Subprocess::run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                            "org.freedesktop.DBus.GetId"},
                           env, std::chrono::milliseconds(3000))
               .exitStatus != 0) {
        // Reached only after a failed call, so at least one is made; a call begun just before a 15
        // s deadline can end about 3 s past it.
        if (std::chrono::steady_clock::now() >= deadline || !m_daemon->running()) {
            m_daemon->stop();
            throw std::runtime_error("SessionBus: dbus-daemon did not come up");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

SessionBus::~SessionBus() {
    m_daemon->stop();
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

}  // namespace lullabrook::test
