#pragma once

#include <sys/types.h>
#include <chrono>
#include <string>
#include <vector>

// Xlib's connection type, declared here so that users of the probe do not
// pull in the Xlib headers and their macros.
struct _XDisplay;

namespace lullabrook::test {

// One top-level window of a program on the X display: the program's own
// window, not the frame that a window manager puts around it. Its size is
// the program's window without the frame.
struct TopLevelWindow {
    unsigned long id = 0;
    pid_t pid = -1;    // _NET_WM_PID, or -1 when the window has none
    int x = 0, y = 0;  // position of the window's top left corner on the screen, pixels
    int width = 0, height = 0;
    bool viewable = false;  // mapped, in a mapped frame, and so on the screen
    std::string name;       // _NET_WM_NAME, else WM_NAME
};

// A connection to an X display that reads the top-level windows in their
// stacking order and the input focus, and sends a window manager's close
// request to a window. It works with a reparenting window manager (each
// child of the root window is then a frame that holds the program's window,
// the one with the WM_STATE property) and without one.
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
    // Whether the window still exists on the display (it has not been
    // destroyed).
    bool exists(unsigned long window);

    // The share (0 to 1) of the pixels in the rectangle of the window
    // (x, y, width, height in the window's own pixels) whose colour is
    // exactly rgb (0xRRGGBB), as the screen shows them; 0 when the window
    // cannot be read.
    double shareOfColour(unsigned long window, int x, int y, int width, int height, unsigned long rgb);

    // Sends WM_PROTOCOLS / WM_DELETE_WINDOW to the window, the message a
    // window manager sends when the user asks to close it. The window stays
    // the program's to close or keep.
    void sendCloseRequest(unsigned long window);

    // Pings the window's program (_NET_WM_PING) and waits for its answer,
    // twice, the second ping sent once the first is answered: the program
    // has then handled every event that reached it before this call (a key
    // typed through the display), in the event loop's turn that read it.
    // False when it does not answer within timeout.
    bool roundTrip(unsigned long window, std::chrono::milliseconds timeout);

private:
    std::string textProperty(unsigned long window, const char* property, const char* type);
    bool hasWmState(unsigned long window);
    // The program's window in a child of the root window: the child itself
    // when it carries WM_STATE, else the first window under it that does,
    // else (no window manager, or a window it does not manage) the child.
    unsigned long clientOf(unsigned long rootChild);
    unsigned long parentOf(unsigned long window);

    bool ping(unsigned long window, std::chrono::steady_clock::time_point deadline);

    _XDisplay* m_display = nullptr;
    long m_pingSerial = 0;
};

}  // namespace lullabrook::test
