#pragma once

#include "tests/support/Subprocess.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace lullabrook::test {

// A light window manager (Openbox) on a private display, so that the
// program's windows get frames, stacking and the focus as on a desktop. It
// runs with the configuration in tests/support/openbox (which the scripts'
// private displays use too) and a home folder of its own, and binds no
// keys, so that every key a test types reaches the program. It is stopped
// by its process id.
class WindowManager {
public:
    // Whether openbox is installed.
    static bool installed();

    // Starts the window manager on the display and waits until it manages
    // the screen (it has announced itself on the root window); throws
    // std::runtime_error when it does not within timeout.
    explicit WindowManager(const std::string& displayName,
                           std::chrono::milliseconds timeout = std::chrono::milliseconds(15000));
    ~WindowManager();  // stop(), then the folder goes
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    pid_t pid() const { return m_process ? m_process->pid() : -1; }

    // SIGTERM to the window manager's process id, a deadline, then SIGKILL.
    void stop();

private:
    std::filesystem::path m_folder;
    std::unique_ptr<Subprocess> m_process;
};

}  // namespace lullabrook::test
