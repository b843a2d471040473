#pragma once

#include "tests/support/Subprocess.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace lullabrook::test {

// A private session bus: dbus-daemon on a socket in a folder of its own,
// started and stopped by its process id, for a program and the clients that
// talk to it over the bus.
class SessionBus {
public:
    static bool installed();

    // Starts the daemon and waits until it answers; throws
    // std::runtime_error when it does not within timeout.
    explicit SessionBus(std::chrono::milliseconds timeout = std::chrono::milliseconds(15000));
    ~SessionBus();  // the daemon is stopped and the folder removed
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // "DBUS_SESSION_BUS_ADDRESS=..." for the program and the clients.
    std::string sessionVariable() const { return "DBUS_SESSION_BUS_ADDRESS=" + m_address; }
    const std::string& address() const { return m_address; }

private:
    std::filesystem::path m_folder;
    std::string m_address;
    std::unique_ptr<Subprocess> m_daemon;
};

}  // namespace lullabrook::test
