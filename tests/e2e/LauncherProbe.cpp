/*
 * Plays a launcher, another program's window and a minimise button over one X connection, on which
 * every request and incoming event travels. Startup messages are cut into 20-byte client messages
 * on the way out and joined again on the way in. Events are read only when a caller asks for the
 * messages or for the server's time, and both paths pass them to the same assembler, so nothing
 * that arrives between calls is lost.
 */
#include "tests/e2e/LauncherProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace lullabrook::test {

LauncherProbe::LauncherProbe(const std::string& displayName) {
    m_display = XOpenDisplay(displayName.c_str());
    if (!m_display)
        throw std::runtime_error("LauncherProbe: cannot open display " + displayName);
    const Window root = DefaultRootWindow(m_display);
    // Startup-notification messages go to the root window for the clients
    // that select property changes there.
    XSelectInput(m_display, root, PropertyChangeMask);
    // Never mapped, so it stays off the screen; property changes are reported for it all the same.
    m_timeWindow = XCreateSimpleWindow(m_display, root, -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(m_display, m_timeWindow, PropertyChangeMask);
    // Once this returns the server has both event selections, so a program started afterwards
    // cannot send a message too early to be seen.
    XSync(m_display, False);
}

LauncherProbe::~LauncherProbe() {
    // Closing the connection also makes the server destroy the time window and the windows from
    // openWindow.
    XCloseDisplay(m_display);
}

// Joins the pieces of one message at a time: a begin piece drops whatever was unfinished, and a
// continuation with no message open is ignored.
void LauncherProbe::take(const _XEvent& event) {
    const Atom begin = XInternAtom(m_display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(m_display, "_NET_STARTUP_INFO", False);
    if (event.type != ClientMessage || event.xclient.format != 8)
        return;
    if (event.xclient.message_type == begin) {
        m_partial.clear();
        m_partialOpen = true;
    } else if (event.xclient.message_type != more || !m_partialOpen) {
        return;
    }
    // A message ends with its first NUL.
    const char* bytes = event.xclient.data.b;
    const std::size_t length = strnlen(bytes, 20);
    m_partial.append(bytes, length);
    // Twenty bytes without a NUL mean that more follows; a shorter piece, even an empty one,
    // completes the message.
    if (length < 20) {
        m_messages.push_back(m_partial);
        m_partialOpen = false;
    }
}

void LauncherProbe::readEvents() {
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        take(event);
    }
}

unsigned long LauncherProbe::serverTime() {
    const Atom property = XInternAtom(m_display, "_LULLABROOK_TEST_TIME", False);
    // Replacing the property with no data still raises a PropertyNotify, which carries the
    // server's timestamp.
    XChangeProperty(m_display, m_timeWindow, property, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XSync(m_display, False);
    XEvent event;
    // The property change comes back as an event; startup messages that
    // arrive meanwhile are kept.
    for (;;) {
        XNextEvent(m_display, &event);
        if (event.type == PropertyNotify && event.xproperty.window == m_timeWindow &&
            event.xproperty.atom == property)
            return event.xproperty.time;
        take(event);
    }
}

void LauncherProbe::sendStartupMessage(const std::string& message) {
    const Window root = DefaultRootWindow(m_display);
    const Atom begin = XInternAtom(m_display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(m_display, "_NET_STARTUP_INFO", False);
    // The terminating NUL is sent too, as the receiver needs it to find the end: 45 characters
    // make 46 bytes, in pieces of 20, 20 and 6, while 40 characters need a third piece holding
    // just the NUL.
    const std::size_t length = message.size() + 1;
    for (std::size_t sent = 0; sent < length; sent += 20) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_timeWindow;
        event.xclient.message_type = sent == 0 ? begin : more;
        event.xclient.format = 8;
        std::memcpy(event.xclient.data.b, message.c_str() + sent, std::min<std::size_t>(20, length - sent));
        XSendEvent(m_display, root, False, PropertyChangeMask, &event);
    }
    XSync(m_display, False);
}

// The name goes unquoted into both fields, so it must not contain spaces. The probe listens on the
// root window as well, so this message also turns up in startupMessages.
std::string LauncherProbe::announceStartup(const std::string& name) {
    const std::string id = "test-launcher-" + std::to_string(::getpid()) + "-" + name + "_TIME" +
                           std::to_string(serverTime());
    sendStartupMessage("new: ID=" + id + " NAME=" + name + " SCREEN=0");
    return id;
}

std::vector<std::string> LauncherProbe::startupMessages() {
    readEvents();
    return m_messages;
}

unsigned long LauncherProbe::openWindow(const std::string& name, int x, int y, int width, int height) {
    const Window window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), x, y,
                                              static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                              0, WhitePixel(m_display, DefaultScreen(m_display)));
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    // Set before the window is mapped, so that the window manager finds the hints when it handles
    // the map request.
    XSetWMNormalHints(m_display, window, &hints);
    XStoreName(m_display, window, name.c_str());
    XMapWindow(m_display, window);
    XSync(m_display, False);
    return window;
}

void LauncherProbe::requestMinimise(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_CHANGE_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = IconicState;
    // The window manager selects these masks on the root window. The call does not wait for it to
    // act, so a caller has to poll for the result.
    XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(m_display, False);
}

std::vector<std::string> LauncherProbe::netWmState(unsigned long window) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> names;
    // Reads at most 64 atoms; a window without the property gives an empty list.
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, "_NET_WM_STATE", False), 0, 64, False,
                           XA_ATOM, &actualType, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        // Xlib hands over format 32 data as an array of longs, even where a long has 64 bits,
        // which is why the cast to Atom fits.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char* name = XGetAtomName(m_display, atoms[i]);
            if (name) {
                names.emplace_back(name);
                XFree(name);
            }
        }
    }
    if (data)
        XFree(data);
    return names;
}

}  // namespace lullabrook::test
