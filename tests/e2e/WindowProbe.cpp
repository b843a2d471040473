/*
 * Asks an X server about its windows over one Xlib connection, open for the probe's lifetime.
 * Listing starts at the root's children and searches down for the window with WM_STATE; the focus
 * lookup climbs from the focused window and falls back on the same downward search, so both arrive
 * at the program's own window. A window can vanish between two requests, so failed lookups are
 * skipped or become an empty, zero or false result. Close requests and pings go out as client
 * messages, and a ping also consumes this connection's event queue while it waits.
 */
#include "tests/e2e/WindowProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <stdexcept>

namespace lullabrook::test {
namespace {

// Errors such as a window that disappeared between two requests must not
// end the test process (Xlib's default handler exits).
int ignoreError(Display*, XErrorEvent*) {
    // Xlib ignores this value; the failed call itself reports the error through its own result.
    return 0;
}

}  // namespace

WindowProbe::WindowProbe(const std::string& displayName) {
    m_display = XOpenDisplay(displayName.c_str());
    if (!m_display)
        throw std::runtime_error("WindowProbe: cannot open display " + displayName);
    // Xlib keeps one error handler for the whole process, not one per connection.
    XSetErrorHandler(ignoreError);
}

WindowProbe::~WindowProbe() {
    XCloseDisplay(m_display);
}

std::string WindowProbe::textProperty(unsigned long window, const char* property, const char* type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    const Atom typeAtom = XInternAtom(m_display, type, False);
    // The length counts 32-bit units, so at most 4096 bytes are read and a longer text is cut
    // there. A property that is missing or has another type yields no bytes, and the result stays
    // empty.
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, property, False), 0, 1024, False,
                           typeAtom, &actualType, &format, &count, &after, &data) == Success &&
        data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return text;
}

bool WindowProbe::hasWmState(unsigned long window) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom wmState = XInternAtom(m_display, "WM_STATE", False);
    // A length of 0 fetches no content: the returned type alone tells whether the property exists,
    // since it is None for a missing one.
    const bool has = XGetWindowProperty(m_display, window, wmState, 0, 0, False, AnyPropertyType, &actualType,
                                        &format, &count, &after, &data) == Success &&
                     actualType != None;
    // Xlib allocates a byte even for an empty result, so there is memory to free although nothing
    // was read.
    if (data)
        XFree(data);
    return has;
}

unsigned long WindowProbe::parentOf(unsigned long window) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // 0 means either that the query failed or that the window is the root, which has no parent.
    if (!XQueryTree(m_display, window, &root, &parent, &children, &count))
        return 0;
    if (children)
        XFree(children);
    return parent;
}

unsigned long WindowProbe::clientOf(unsigned long rootChild) {
    // Breadth first: a frame holds the program's window a level or two down.
    std::vector<Window> level = {rootChild};
    while (!level.empty()) {
        std::vector<Window> next;
        for (const Window w : level) {
            // Testing before descending lets the root's child itself win, and then the shallowest
            // match below it.
            if (hasWmState(w))
                return w;
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            // A window that vanished meanwhile fails the query and merely adds nothing to the next
            // level.
            if (XQueryTree(m_display, w, &root, &parent, &children, &count) && children) {
                next.insert(next.end(), children, children + count);
                XFree(children);
            }
        }
        level = std::move(next);
    }
    return rootChild;
}

std::vector<TopLevelWindow> WindowProbe::topLevelWindows() {
    std::vector<TopLevelWindow> windows;
    const Window rootWindow = DefaultRootWindow(m_display);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree lists the children in stacking order, bottom first.
    if (!XQueryTree(m_display, rootWindow, &root, &parent, &children, &count))
        return windows;
    const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
    for (unsigned int i = 0; i < count; ++i) {
        const Window client = clientOf(children[i]);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, client, &attributes))
            continue;
        TopLevelWindow w;
        w.id = client;
        Window ignored = 0;
        // The attributes give a position relative to the parent, which may be a frame, so the
        // client's origin is translated to the root instead. With borderless windows, a client at
        // (1, 20) in a frame at (100, 50) gives (101, 70).
        if (!XTranslateCoordinates(m_display, client, rootWindow, 0, 0, &w.x, &w.y, &ignored))
            continue;
        w.width = attributes.width;
        w.height = attributes.height;
        w.viewable = attributes.map_state == IsViewable;

        Atom actualType = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // Xlib hands over format 32 items as C longs, even where a long has 64 bits, hence the
        // cast below. Without a usable value the pid stays -1.
        if (XGetWindowProperty(m_display, client, pidAtom, 0, 1, False, XA_CARDINAL, &actualType, &format,
                               &items, &after, &data) == Success &&
            data && format == 32 && items == 1)
            w.pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);

        w.name = textProperty(client, "_NET_WM_NAME", "UTF8_STRING");
        // Also reached when the first property exists but is empty or of another type.
        if (w.name.empty())
            w.name = textProperty(client, "WM_NAME", "STRING");
        windows.push_back(std::move(w));
    }
    if (children)
        XFree(children);
    return windows;
}

std::vector<TopLevelWindow> WindowProbe::viewableWindowsOf(pid_t pid) {
    std::vector<TopLevelWindow> mine;
    for (TopLevelWindow& w : topLevelWindows())
        if (w.pid == pid && w.viewable)
            mine.push_back(std::move(w));
    return mine;
}

unsigned long WindowProbe::focusedTopLevel() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    // PointerRoot is a special value, not a window id, and must not reach the tree queries.
    if (focus == None || focus == PointerRoot)
        return 0;
    // The focus may sit on a child window; walk up to the program's window,
    // or to the root's child when no window on the way carries WM_STATE.
    const Window rootWindow = DefaultRootWindow(m_display);
    for (Window w = focus;;) {
        if (hasWmState(w))
            return w;
        const Window parent = parentOf(w);
        if (parent == 0)
            return 0;
        // Reached without WM_STATE on the way up, for example when the focus is on the frame
        // itself; the client is then below, so the search turns downward.
        if (parent == rootWindow)
            return clientOf(w);
        w = parent;
    }
}

bool WindowProbe::exists(unsigned long window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(m_display, window, &attributes) != 0;
}

void WindowProbe::sendCloseRequest(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    // XSendEvent only queues the request; without the flush it could stay in the buffer while the
    // caller waits for the window to close.
    XFlush(m_display);
}

double WindowProbe::shareOfColour(unsigned long window, int x, int y, int width, int height,
                                  unsigned long rgb) {
    // The request fails, and gives null, when the window is not viewable or the rectangle reaches
    // outside it.
    XImage* image = XGetImage(m_display, window, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return 0;
    // The tests' display has 24-bit TrueColor: a pixel value is 0xRRGGBB.
    long matching = 0;
    // The mask drops bits above the 24 colour bits, which a 32-bit pixel may carry.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            matching += (XGetPixel(image, column, row) & 0xFFFFFFul) == rgb;
    XDestroyImage(image);
    // 50 matches in a 20 x 10 rectangle give 50 / 200 = 0.25.
    return static_cast<double>(matching) / (static_cast<double>(width) * height);
}

bool WindowProbe::roundTrip(unsigned long window, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Both pings share one deadline, so the second gets only the time the first left over.
    return ping(window, deadline) && ping(window, deadline);
}

// A program answers _NET_WM_PING by sending the message back to the root
// window, for those who listen to its structure (Qt's mask) or its
// substructure (what the window manager hints ask for); the serial in its
// time field tells this ping's answer from others.
bool WindowProbe::ping(unsigned long window, std::chrono::steady_clock::time_point deadline) {
    const Window root = DefaultRootWindow(m_display);
    // Selected before the ping is sent, or a quick answer could pass before this connection
    // listens.
    XSelectInput(m_display, root, StructureNotifyMask | SubstructureNotifyMask);
    const Atom protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
    const Atom pingAtom = XInternAtom(m_display, "_NET_WM_PING", False);
    // A new number for each ping, so a late answer to one that timed out is read and dropped.
    const long serial = ++m_pingSerial;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(pingAtom);
    event.xclient.data.l[1] = serial;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
    while (std::chrono::steady_clock::now() < deadline) {
        // Events already in Xlib's own queue no longer make the socket readable, so the queue is
        // emptied before polling.
        while (XPending(m_display) > 0) {
            XEvent answer{};
            XNextEvent(m_display, &answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                static_cast<Atom>(answer.xclient.data.l[0]) == pingAtom && answer.xclient.data.l[1] == serial &&
                static_cast<unsigned long>(answer.xclient.data.l[2]) == window)
                return true;
        }
        // Wakes early when data arrives; the 20 ms limit makes the loop look at the deadline
        // again.
        pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
        ::poll(&connection, 1, 20);
    }
    return false;
}

}  // namespace lullabrook::test
