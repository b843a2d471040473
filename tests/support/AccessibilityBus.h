#pragma once

#include "tests/support/SessionBus.h"
#include "tests/support/Subprocess.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lullabrook::test {

// A private desktop session's accessibility: a session bus (dbus-daemon) on
// a socket in a folder of its own, and the AT-SPI bus launcher on it, with
// accessibility switched on as a screen reader switches it on. The launcher
// starts the accessibility bus and, through it, the registry; all of them
// are stopped by their process ids, the launcher's descendants found
// through /proc.
class AccessibilityBus {
public:
    // Whether dbus-daemon, the AT-SPI bus launcher and Python's AT-SPI
    // bindings (for the tests' client) are installed.
    static bool installed();

    // Starts both and waits until the launcher answers on the session bus;
    // throws std::runtime_error when they do not come up within timeout.
    explicit AccessibilityBus(std::chrono::milliseconds timeout = std::chrono::milliseconds(15000));
    ~AccessibilityBus();  // stop(), then the folder is removed
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // "DBUS_SESSION_BUS_ADDRESS=..." for the program and the client.
    std::string sessionVariable() const { return "DBUS_SESSION_BUS_ADDRESS=" + m_address; }

    void stop();

private:
    std::filesystem::path m_folder;
    std::string m_address;
    std::unique_ptr<SessionBus> m_sessionBus;
    std::unique_ptr<Subprocess> m_launcher;
};

}  // namespace lullabrook::test
