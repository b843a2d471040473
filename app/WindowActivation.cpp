/*
 * Brings an existing window forward in two halves, with Qt's own raise and activation between
 * them. The first half restores a minimised window and, on Wayland, leaves the token in the
 * environment for Qt to find. The second works on X11 alone: it reads the click's time out of the
 * startup id, asks the window manager for activation with it, then broadcasts the end of the
 * startup. No state is kept between the two, so the caller passes the window to both.
 */
#include "app/WindowActivation.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

namespace lullabrook {

namespace {

xcb_atom_t atomOf(xcb_connection_t* connection, const char* name) {
    // The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE comes back only
    // when the request itself fails.
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Asks the server instead of assuming the first screen: the geometry reply names the root of the
// screen that the window is on.
xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> reply(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
    return reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
}

// _NET_ACTIVE_WINDOW from an application (source 1) at the given time, the
// request that window managers answer by raising and focusing the window.
void requestActivation(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                       std::uint32_t time) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atomOf(connection, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 1;
    event.data.data32[1] = time;
    event.data.data32[2] = XCB_WINDOW_NONE;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

// A startup-notification message: its text with the closing NUL, in pieces
// of 20 bytes, the first of type _NET_STARTUP_INFO_BEGIN and the rest of
// _NET_STARTUP_INFO, sent to the root window for every client that listens
// for property changes there. window is the sender's own.
void sendStartupMessage(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                        const std::string& message) {
    const xcb_atom_t begin = atomOf(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atomOf(connection, "_NET_STARTUP_INFO");
    // The closing NUL counts, so a text of exactly 20 bytes takes a second message that carries
    // the NUL alone.
    const std::size_t length = message.size() + 1;
    for (std::size_t sent = 0; sent < length; sent += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = sent == 0 ? begin : more;
        // The last piece may be shorter than 20 bytes; the event was zeroed, so the rest of it
        // stays 0.
        std::memcpy(event.data.data8, message.c_str() + sent, std::min<std::size_t>(20, length - sent));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
}

}  // namespace

std::optional<std::uint32_t> WindowActivation::timeOfStartupId(std::string_view startupId) {
    // The last "_TIME" counts, as the text before it may contain the same letters.
    const auto at = startupId.rfind("_TIME");
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view digits = startupId.substr(at + 5);
    std::uint32_t time = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
    // The digits must reach the end of the id and fit in 32 bits: "_TIME1234" gives 1234, while
    // "_TIME12x" and "_TIME4294967296" give nullopt. Zero is refused because X reads it as
    // CurrentTime, not as a moment.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() || time == 0)
        return std::nullopt;
    return time;
}

std::string WindowActivation::removeMessage(std::string_view startupId) {
    // A value with a space, a quote or a backslash goes in quotes, with
    // the quote and the backslash escaped by a backslash.
    const bool plain = startupId.find_first_of(" \"\\") == std::string_view::npos && !startupId.empty();
    std::string message = "remove: ID=";
    if (plain)
        return message.append(startupId);
    message += '"';
    for (const char c : startupId) {
        // For example, a"b becomes "a\"b" after ID=.
        if (c == '"' || c == '\\')
            message += '\\';
        message += c;
    }
    return message + '"';
}

void WindowActivation::prepare(QWidget* window, const std::string& activationToken) {
    if (!window)
        return;
    // Clears the minimised bit alone, so a maximised window comes back maximised.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    if (!activationToken.empty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
}

void WindowActivation::complete(QWidget* window, const std::string& startupId) {
    if (!window || startupId.empty())
        return;
    // Null when Qt runs on another platform than X11.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = rootOf(connection, id);
    if (root == XCB_WINDOW_NONE)
        return;
    // An id without a usable time skips the activation request, but its startup is still ended
    // below.
    if (const auto time = timeOfStartupId(startupId))
        requestActivation(connection, root, id, *time);
    sendStartupMessage(connection, root, id, removeMessage(startupId));
    // xcb only queues the events; without the flush they could wait until something else is sent.
    xcb_flush(connection);
}

}  // namespace lullabrook
