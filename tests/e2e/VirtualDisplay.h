#pragma once

#include "tests/support/Subprocess.h"

#include <chrono>
#include <memory>
#include <string>

namespace lullabrook::test {

// A private X server (Xvfb) on a display number it picks itself, so that
// tests never draw on a user's screen and never clash with another run. The
// server is stopped by its process id.
class VirtualDisplay {
public:
    // Whether Xvfb is installed.
    static bool installed();

    // Starts Xvfb with one 1024 x 768 screen of 24-bit colour and waits until
    // it accepts a client; throws std::runtime_error when it does not come up
    // within timeout.
    explicit VirtualDisplay(std::chrono::milliseconds timeout = std::chrono::milliseconds(15000));
    ~VirtualDisplay();  // stop()
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", the value of DISPLAY for clients.
    const std::string& name() const { return m_name; }
    pid_t pid() const { return m_process ? m_process->pid() : -1; }

    // SIGTERM to the server's process id, a deadline, then SIGKILL.
    void stop();

private:
    std::unique_ptr<Subprocess> m_process;
    std::string m_name;
};

}  // namespace lullabrook::test
