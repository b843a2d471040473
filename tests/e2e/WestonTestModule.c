/* A module of the Weston compositor for the end-to-end tests: a seat of its
 * own with a keyboard and a pointer, and a control socket through which the
 * test sends key presses and pointer clicks into that seat, asks which
 * windows are on the screen and asks a window to close.
 *
 * Keys and clicks enter the compositor where a real device's events do:
 * the compositor routes them to the window with the keyboard focus or under
 * the pointer, runs its own bindings and moves the focus on a click, as for
 * a user. Weston's headless back end has no input devices of its own, and
 * Weston supports no virtual-keyboard protocol, so this is the way in.
 *
 * Loaded with --modules=<path of this module>; the socket's path is taken
 * from LULLABROOK_WESTON_CONTROL. One line per command, one reply line per
 * command (the window list ends with "end"):
 *   key CODE 1|0         a Linux key code (linux/input-event-codes.h)
 *                        pressed (1) or released (0)
 *   click X Y            the left button pressed and released at X, Y in
 *                        global coordinates (the pointer stays there)
 *   windows              "window ID PID X Y WIDTH HEIGHT FOCUS TITLE" per
 *                        mapped top-level window, top of the stack first;
 *                        the rectangle is the window's geometry on the
 *                        screen, FOCUS 1 for the window with the keyboard
 *                        focus of this seat
 *   close ID             the close request a user's close gives
 * Anything else is answered with "error ...".
 *
 * The input entry points are libweston's back-end interface, which it
 * exports but does not install a header for; their declarations follow
 * libweston 10. */

#define _GNU_SOURCE

#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <wayland-server.h>

#define BUTTON_LEFT 0x110 /* BTN_LEFT */

struct xkb_keymap;

void weston_seat_init(struct weston_seat* seat, struct weston_compositor* ec, const char* seat_name);
int weston_seat_init_keyboard(struct weston_seat* seat, struct xkb_keymap* keymap);
int weston_seat_init_pointer(struct weston_seat* seat);
void weston_seat_release(struct weston_seat* seat);
void notify_key(struct weston_seat* seat, const struct timespec* time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update_state);
void notify_motion_absolute(struct weston_seat* seat, const struct timespec* time, double x, double y);
void notify_button(struct weston_seat* seat, const struct timespec* time, int32_t button,
                   enum wl_pointer_button_state state);
void notify_pointer_frame(struct weston_seat* seat);

int wet_module_init(struct weston_compositor* compositor, int* argc, char* argv[]);

#define MAX_LINE 256

struct control_client {
    struct test_module* module;
    struct wl_event_source* source;
    int fd;
    char line[MAX_LINE];
    size_t length;
};

struct test_module {
    struct weston_compositor* compositor;
    struct weston_seat seat;
    struct wl_event_source* listen_source;
    struct wl_listener destroy_listener;
    int listen_fd;
    char path[sizeof(((struct sockaddr_un*)0)->sun_path)];
};

static void reply(struct control_client* client, const char* text) {
    size_t left = strlen(text);
    while (left > 0) {
        ssize_t n = write(client->fd, text, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        left -= (size_t)n;
    }
}

static struct weston_desktop_surface* desktop_surface_of(struct weston_view* view) {
    if (!view->surface || !weston_surface_is_desktop_surface(view->surface))
        return NULL;
    if (!weston_view_is_mapped(view) || !weston_surface_is_mapped(view->surface))
        return NULL;
    return weston_surface_get_desktop_surface(view->surface);
}

/* Calls each(view, desktop surface, data) for the mapped top-level windows,
 * top of the stack first, until it returns nonzero. */
static void for_each_window(struct test_module* module,
                            int (*each)(struct weston_view*, struct weston_desktop_surface*, void*),
                            void* data) {
    struct weston_layer* layer;
    struct weston_view* view;

    wl_list_for_each(layer, &module->compositor->layer_list, link) {
        wl_list_for_each(view, &layer->view_list.link, layer_link.link) {
            struct weston_desktop_surface* surface = desktop_surface_of(view);
            if (surface && each(view, surface, data))
                return;
        }
    }
}

struct listing {
    struct control_client* client;
    struct weston_surface* focus;
};

static int list_window(struct weston_view* view, struct weston_desktop_surface* surface, void* data) {
    struct listing* listing = data;
    struct weston_geometry geometry = weston_desktop_surface_get_geometry(surface);
    struct weston_desktop_client* desktop_client = weston_desktop_surface_get_client(surface);
    struct wl_client* client = weston_desktop_client_get_client(desktop_client);
    const char* title = weston_desktop_surface_get_title(surface);
    pid_t pid = -1;
    uid_t uid;
    gid_t gid;
    char line[MAX_LINE + 128];

    if (client)
        wl_client_get_credentials(client, &pid, &uid, &gid);
    snprintf(line, sizeof line, "window %lu %d %d %d %d %d %d %s\n", (unsigned long)(uintptr_t)view->surface,
             (int)pid, (int)view->geometry.x + geometry.x, (int)view->geometry.y + geometry.y, geometry.width,
             geometry.height, view->surface == listing->focus ? 1 : 0, title ? title : "");
    reply(listing->client, line);
    return 0;
}

struct closing {
    unsigned long id;
    int done;
};

static int close_window(struct weston_view* view, struct weston_desktop_surface* surface, void* data) {
    struct closing* closing = data;
    if ((unsigned long)(uintptr_t)view->surface != closing->id)
        return 0;
    weston_desktop_surface_close(surface);
    closing->done = 1;
    return 1;
}

static void run_command(struct control_client* client, char* line) {
    struct test_module* module = client->module;
    struct timespec now;
    unsigned int code, pressed;
    double x, y;
    unsigned long id;

    weston_compositor_get_time(&now);
    if (sscanf(line, "key %u %u", &code, &pressed) == 2) {
        notify_key(&module->seat, &now, code,
                   pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED,
                   STATE_UPDATE_AUTOMATIC);
        reply(client, "ok\n");
    } else if (sscanf(line, "click %lf %lf", &x, &y) == 2) {
        notify_motion_absolute(&module->seat, &now, x, y);
        notify_pointer_frame(&module->seat);
        notify_button(&module->seat, &now, BUTTON_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        notify_pointer_frame(&module->seat);
        notify_button(&module->seat, &now, BUTTON_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        notify_pointer_frame(&module->seat);
        reply(client, "ok\n");
    } else if (strcmp(line, "windows") == 0) {
        struct weston_keyboard* keyboard = weston_seat_get_keyboard(&module->seat);
        struct listing listing = {client, keyboard ? keyboard->focus : NULL};
        for_each_window(module, list_window, &listing);
        reply(client, "end\n");
    } else if (sscanf(line, "close %lu", &id) == 1) {
        struct closing closing = {id, 0};
        for_each_window(module, close_window, &closing);
        reply(client, closing.done ? "ok\n" : "error no such window\n");
    } else {
        reply(client, "error unknown command\n");
    }
}

static void drop_client(struct control_client* client) {
    wl_event_source_remove(client->source);
    close(client->fd);
    free(client);
}

static int client_readable(int fd, uint32_t mask, void* data) {
    struct control_client* client = data;
    char buffer[MAX_LINE];
    ssize_t n;
    ssize_t i;

    if (mask & (WL_EVENT_HANGUP | WL_EVENT_ERROR)) {
        drop_client(client);
        return 0;
    }
    n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return 0;
    if (n <= 0) {
        drop_client(client);
        return 0;
    }
    for (i = 0; i < n; ++i) {
        if (buffer[i] == '\n') {
            client->line[client->length] = '\0';
            run_command(client, client->line);
            client->length = 0;
        } else if (client->length + 1 < sizeof client->line) {
            client->line[client->length++] = buffer[i];
        }
    }
    return 0;
}

static int listener_readable(int fd, uint32_t mask, void* data) {
    struct test_module* module = data;
    struct control_client* client;
    struct wl_event_loop* loop = wl_display_get_event_loop(module->compositor->wl_display);
    int connection;

    (void)mask;
    connection = accept4(fd, NULL, NULL, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0)
        return 0;
    client = calloc(1, sizeof *client);
    if (!client) {
        close(connection);
        return 0;
    }
    client->module = module;
    client->fd = connection;
    client->source = wl_event_loop_add_fd(loop, connection, WL_EVENT_READABLE, client_readable, client);
    if (!client->source) {
        close(connection);
        free(client);
    }
    return 0;
}

static void module_destroy(struct wl_listener* listener, void* data) {
    struct test_module* module = wl_container_of(listener, module, destroy_listener);

    (void)data;
    wl_list_remove(&module->destroy_listener.link);
    wl_event_source_remove(module->listen_source);
    close(module->listen_fd);
    unlink(module->path);
    weston_seat_release(&module->seat);
    free(module);
}

WL_EXPORT int wet_module_init(struct weston_compositor* compositor, int* argc, char* argv[]) {
    const char* path = getenv("LULLABROOK_WESTON_CONTROL");
    struct wl_event_loop* loop = wl_display_get_event_loop(compositor->wl_display);
    struct sockaddr_un address = {.sun_family = AF_UNIX};
    struct test_module* module;

    (void)argc;
    (void)argv;
    if (!path || strlen(path) >= sizeof address.sun_path) {
        weston_log("test module: LULLABROOK_WESTON_CONTROL is not set or too long\n");
        return -1;
    }
    module = calloc(1, sizeof *module);
    if (!module)
        return -1;
    module->compositor = compositor;
    strcpy(module->path, path);
    strcpy(address.sun_path, path);

    module->listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (module->listen_fd < 0 || bind(module->listen_fd, (struct sockaddr*)&address, sizeof address) < 0 ||
        listen(module->listen_fd, 4) < 0) {
        weston_log("test module: cannot listen on %s: %s\n", path, strerror(errno));
        if (module->listen_fd >= 0)
            close(module->listen_fd);
        free(module);
        return -1;
    }

    /* The seat exists before any window maps, so the shell gives each new
     * window this seat's keyboard focus as it would a real keyboard's. */
    weston_seat_init(&module->seat, compositor, "lullabrook-test");
    weston_seat_init_pointer(&module->seat);
    weston_seat_init_keyboard(&module->seat, NULL);

    module->listen_source =
        wl_event_loop_add_fd(loop, module->listen_fd, WL_EVENT_READABLE, listener_readable, module);
    weston_compositor_add_destroy_listener_once(compositor, &module->destroy_listener, module_destroy);
    weston_log("test module: listening on %s\n", path);
    return 0;
}
