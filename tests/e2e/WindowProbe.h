#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

// Xlib's connection type, declared here so that users of the probe do not
// pull in the Xlib headers and their macros.
struct _XDisplay;

namespace lullabrook::testing {

// One top-level window of the X display as a client sees it. Without a
// window manager every top-level window is a child of the root window, so
// its position is where the program asked for it.
struct TopLevelWindow {
    unsigned long id = 0;
    pid_t pid = -1;    // _NET_WM_PID, or -1 when the window has none
    int x = 0, y = 0;  // position of the window's top left corner on the screen, pixels
    int width = 0, height = 0;
    bool viewable = false;  // mapped, and so on the screen
    std::string name;       // _NET_WM_NAME, else WM_NAME
};

// A connection to an X display that reads the top-level windows in their
// stacking order and the input focus, and sends a window manager's close
// request to a window.
class WindowProbe {
public:
    // Opens the display; throws std::runtime_error when it cannot.
    explicit WindowProbe(const std::string& displayName);
    ~WindowProbe();
    WindowProbe(const WindowProbe&) = delete;
    WindowProbe& operator=(const WindowProbe&) = delete;

    // Every top-level window, from the bottom of the stack to its top.
    std::vector<TopLevelWindow> topLevelWindows();
    // The viewable top-level windows of one process, bottom to top.
    std::vector<TopLevelWindow> viewableWindowsOf(pid_t pid);
    // The top-level window that holds the input focus, or 0.
    unsigned long focusedTopLevel();

    // Sends WM_PROTOCOLS / WM_DELETE_WINDOW to the window, the message a
    // window manager sends when the user asks to close it. The window stays
    // the program's to close or keep.
    void sendCloseRequest(unsigned long window);

private:
    std::string textProperty(unsigned long window, const char* property, const char* type);

    _XDisplay* m_display = nullptr;
};

}  // namespace lullabrook::testing
