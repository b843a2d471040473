/*
 * Runs openbox as a child process on a given X display and returns from the constructor only once
 * a window manager answers there. The constructor uses a short-lived X connection of its own to
 * poll for that answer, while the child gets a temporary folder as its home. Stopping comes before
 * removing the folder, both in the destructor and when the wait fails.
 */
#include "tests/e2e/WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdlib.h>
#include <stdexcept>
#include <thread>

namespace lullabrook::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Whether a window manager has announced itself on the display: the root
// window names a check window, which names itself (the EWMH handshake).
bool managed(Display* display) {
    // A stale property is not enough: if the root still names a window that is gone, the second
    // read fails, yields 0 and the comparison is false. That failed read raises an X error, so
    // ignoreError must be installed before this is called.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto checkWindow = [&](Window window) -> Window {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window named = 0;
        // Xlib hands format 32 items back as unsigned long, whatever the width of long, hence the
        // cast below.
        if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                               &data) == Success &&
            data && format == 32 && count == 1)
            named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return named;
    };
    const Window named = checkWindow(DefaultRootWindow(display));
    return named != 0 && checkWindow(named) == named;
}

int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

bool WindowManager::installed() {
    return Subprocess::onPath("openbox");
}

WindowManager::WindowManager(const std::string& displayName, std::chrono::milliseconds timeout) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        throw std::runtime_error("WindowManager: cannot open display " + displayName);
    // The handler belongs to the whole process, not to this connection, and stays in force after
    // the constructor returns.
    XSetErrorHandler(ignoreError);
    std::string pattern = (fs::temp_directory_path() / "lullabrook-wm-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        XCloseDisplay(display);
        throw std::runtime_error("WindowManager: cannot make a temporary folder");
    }
    // mkdtemp has replaced the X's in pattern in place, so the real name is known only now.
    m_folder = pattern;
    // The configuration that scripts' private displays use too: no key
    // bindings, a click focuses and raises.
    const fs::path configuration = LULLABROOK_OPENBOX_CONFIG;

    // A home and configuration folders of its own: nothing of the machine's
    // user is read, and no session manager is joined.
    const std::string folder = m_folder.string();
    try {
        m_process = std::make_unique<Subprocess>(Subprocess::Options{
            {"openbox", "--sm-disable", "--config-file", configuration.string()},
            withVariables(
                currentEnvironment(),
                {"DISPLAY=" + displayName, "HOME=" + folder, "XDG_CONFIG_HOME=" + folder + "/config",
                 "XDG_CACHE_HOME=" + folder + "/cache", "XDG_DATA_HOME=" + folder + "/data"}),
            false,
            true});
    } catch (...) {
        // The destructor does not run for a constructor that throws, so each failure path closes
        // the display and removes the folder itself.
        XCloseDisplay(display);
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
        throw;
    }

    const auto deadline = Clock::now() + timeout;
    while (!managed(display)) {
        // A child that has exited ends the wait early. With the default 15000 ms and 20 ms pauses,
        // there are at most about 750 polls.
        if (Clock::now() >= deadline || !m_process->running()) {
            XCloseDisplay(display);
            stop();
            std::error_code ignored;
            fs::remove_all(m_folder, ignored);
            throw std::runtime_error("WindowManager: openbox does not manage " + displayName);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(display);
}

WindowManager::~WindowManager() {
    stop();
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

// m_process is kept, and the destructor calls this again after an explicit stop, so
// Subprocess::stop can run twice on one object.
void WindowManager::stop() {
    if (m_process)
        m_process->stop();
}

}  // namespace lullabrook::test
