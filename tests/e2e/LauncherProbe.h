#pragma once

#include <string>
#include <vector>

struct _XDisplay;
union _XEvent;

namespace lullabrook::test {

// An X client that stands in for the desktop around the program under test:
// a launcher's startup notification (the "new:" message it sends before it
// starts a program, and the messages it listens for on the root window), the
// X server's time for a startup id ("..._TIME1234"), another program's
// window to cover the mixer with, the minimise request of a window's
// minimise button, and the window manager's _NET_WM_STATE of a window.
class LauncherProbe {
public:
    // Opens the display and starts listening on its root window; throws
    // std::runtime_error when it cannot.
    explicit LauncherProbe(const std::string& displayName);
    ~LauncherProbe();
    LauncherProbe(const LauncherProbe&) = delete;
    LauncherProbe& operator=(const LauncherProbe&) = delete;

    // The X server's time now, milliseconds: the time of a property change
    // on a window of the probe's own.
    unsigned long serverTime();
    // A startup id as a launcher makes one for a click at the server's
    // time now, announced with "new:" as a launcher announces it.
    std::string announceStartup(const std::string& name);
    // Every startup-notification message seen on the root window so far,
    // whole, in the order they came ("remove: ID=...").
    std::vector<std::string> startupMessages();

    // Maps a top-level window of another program at (x, y), of the given
    // size and name, the position given as the user's (USPosition) so that
    // the window manager keeps it there.
    unsigned long openWindow(const std::string& name, int x, int y, int width, int height);
    // The request of a title bar's minimise button (WM_CHANGE_STATE,
    // IconicState) for window.
    void requestMinimise(unsigned long window);
    // The atoms of the window's _NET_WM_STATE by name
    // ("_NET_WM_STATE_HIDDEN").
    std::vector<std::string> netWmState(unsigned long window);

private:
    void sendStartupMessage(const std::string& message);
    void readEvents();
    void take(const _XEvent& event);

    _XDisplay* m_display = nullptr;
    unsigned long m_timeWindow = 0;
    std::vector<std::string> m_messages;
    std::string m_partial;
    bool m_partialOpen = false;
};

}  // namespace lullabrook::test
