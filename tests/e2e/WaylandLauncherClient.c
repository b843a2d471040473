/* Another program's window in a Wayland session, which is also the desktop's
 * launcher: it maps a white toplevel of the size and title it is given, says
 * on standard output whenever the compositor makes it active or inactive
 * ("activated", "inactive"), and on SIGUSR1 asks the compositor for an
 * activation token for a program it starts, as a launcher does from the
 * window the user works in (xdg-activation-v1), and prints it
 * ("token VALUE"). SIGTERM ends it.
 *
 * Usage: lullabrook_wayland_launcher WIDTH HEIGHT TITLE
 * WAYLAND_DISPLAY names the compositor. */

#define _GNU_SOURCE
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

/* The state shared by the listeners and main: main passes its address as the user data when it
   registers most of them. The globals stay null until the registry roundtrip in main, and surface
   and buffer must be set before events are dispatched in the loop, because on_surface_configure
   uses both without a check. */
struct client {
    struct wl_compositor* compositor;
    struct wl_shm* shm;
    struct xdg_wm_base* wm_base;
    struct xdg_activation_v1* activation;
    struct wl_surface* surface;
    struct wl_buffer* buffer;
    int width, height;
    int activated; /* -1 until the first configure */
    /* Written by on_toplevel_configure, and takes effect only when on_surface_configure copies it
       to activated. */
    int pending_activated;
};

/* Keeps the four globals the program needs and passes over the rest; main checks afterwards that
   none is null. The shell is bound at version 1, whose toplevel has only the configure and close
   events, so the two handlers in toplevel_listener cover it. A higher version would need more
   handlers. */
static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version) {
    struct client* c = data;
    (void)version;
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        c->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        c->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, xdg_wm_base_interface.name) == 0)
        c->wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
    else if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
        c->activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

/* The compositor may treat a client that leaves a ping unanswered as hung. */
static void on_ping(void* data, struct xdg_wm_base* wm_base, uint32_t serial) {
    (void)data;
    xdg_wm_base_pong(wm_base, serial);
}

static const struct xdg_wm_base_listener wm_base_listener = {on_ping};

/* Ends a configure sequence: the toplevel's states have arrived by now, so the pending value is
   complete. The acknowledgement has to precede the commit that answers it. The same buffer serves
   every time, since its pixels never change after white_buffer. */
static void on_surface_configure(void* data, struct xdg_surface* xdg_surface, uint32_t serial) {
    struct client* c = data;
    xdg_surface_ack_configure(xdg_surface, serial);
    wl_surface_attach(c->surface, c->buffer, 0, 0);
    wl_surface_damage(c->surface, 0, 0, c->width, c->height);
    wl_surface_commit(c->surface);
    /* Only a change is printed. Starting from -1, a first configure without the activated state
       prints "inactive", a second like it prints nothing, and one with the state prints
       "activated". */
    if (c->pending_activated != c->activated) {
        c->activated = c->pending_activated;
        printf("%s\n", c->activated ? "activated" : "inactive");
        /* Standard output is fully buffered when it is a pipe, so without the flush a reader would
           wait for the line. */
        fflush(stdout);
    }
}

static const struct xdg_surface_listener surface_listener = {on_surface_configure};

static void on_toplevel_configure(void* data, struct xdg_toplevel* toplevel, int32_t width, int32_t height,
                                  struct wl_array* states) {
    struct client* c = data;
    (void)toplevel;
    (void)width;
    (void)height;
    /* Each configure carries the whole set of states, so a missing entry means inactive and the
       value starts from 0. The suggested size is ignored: the window keeps the size of its buffer. */
    c->pending_activated = 0;
    const uint32_t* state;
    wl_array_for_each(state, states) if (*state == XDG_TOPLEVEL_STATE_ACTIVATED) c->pending_activated = 1;
}

static void on_toplevel_close(void* data, struct xdg_toplevel* toplevel) {
    (void)data;
    (void)toplevel;
}

static const struct xdg_toplevel_listener toplevel_listener = {.configure = on_toplevel_configure,
                                                               .close = on_toplevel_close};

static void on_token_done(void* data, struct xdg_activation_token_v1* token, const char* value) {
    (void)data;
    /* The answer to one SIGUSR1. A token object delivers a single done event, so it is destroyed
       here. */
    printf("token %s\n", value);
    fflush(stdout);
    xdg_activation_token_v1_destroy(token);
}

static const struct xdg_activation_token_v1_listener token_listener = {on_token_done};

/* A white buffer of the window's size in shared memory. */
static struct wl_buffer* white_buffer(struct client* c) {
    /* Four bytes per pixel for XRGB8888: a 200 x 100 window has a stride of 800 and a size of
       80000 bytes. */
    const int stride = c->width * 4;
    const int size = stride * c->height;
    const int fd = memfd_create("lullabrook-launcher", MFD_CLOEXEC);
    /* A new memfd is empty; it needs its full length before the mapping is written to. */
    if (fd < 0 || ftruncate(fd, size) != 0)
        return NULL;
    void* pixels = mmap(NULL, (size_t)size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED)
        return NULL;
    memset(pixels, 0xff, (size_t)size);
    struct wl_shm_pool* pool = wl_shm_create_pool(c->shm, fd, size);
    struct wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, c->width, c->height, stride, WL_SHM_FORMAT_XRGB8888);
    /* The buffer keeps the pool's memory alive, and libwayland has duplicated the descriptor for
       the request, so both can go now. */
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s WIDTH HEIGHT TITLE\n", argv[0]);
        return 2;
    }
    struct client c = {0};
    c.width = atoi(argv[1]);
    c.height = atoi(argv[2]);
    c.activated = -1;
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "cannot connect to the Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &c);
    /* Returns once the compositor has announced its globals and on_global has run for them. */
    wl_display_roundtrip(display);
    if (!c.compositor || !c.shm || !c.wm_base || !c.activation) {
        fprintf(stderr, "the compositor lacks wl_compositor, wl_shm, xdg_wm_base or xdg_activation_v1\n");
        return 1;
    }
    xdg_wm_base_add_listener(c.wm_base, &wm_base_listener, &c);
    c.buffer = white_buffer(&c);
    if (!c.buffer) {
        fprintf(stderr, "cannot make a buffer\n");
        return 1;
    }
    c.surface = wl_compositor_create_surface(c.compositor);
    struct xdg_surface* xdg_surface = xdg_wm_base_get_xdg_surface(c.wm_base, c.surface);
    xdg_surface_add_listener(xdg_surface, &surface_listener, &c);
    struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg_surface);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, &c);
    xdg_toplevel_set_title(toplevel, argv[3]);
    xdg_toplevel_set_app_id(toplevel, "lullabrook-test-launcher");
    /* A commit without a buffer asks for the first configure; xdg-shell forbids attaching one
       before that, so on_surface_configure does it. */
    wl_surface_commit(c.surface);

    /* The test's requests for a token come as signals, read in the loop. */
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGUSR1);
    /* Unblocked, SIGUSR1 would end the process instead of reaching the signalfd. SIGTERM is left
       out and keeps its default action. */
    sigprocmask(SIG_BLOCK, &signals, NULL);
    const int requests = signalfd(-1, &signals, SFD_CLOEXEC);
    if (requests < 0)
        return 1;
    for (;;) {
        /* Preparing to read fails while events are queued. Dispatching them first keeps poll from
           sleeping on events already received. */
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        /* Sends what the handlers and the token request below have queued; otherwise the
           compositor might never see it while poll sleeps. */
        wl_display_flush(display);
        struct pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {requests, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            wl_display_cancel_read(display);
            return 1;
        }
        if (fds[0].revents & POLLIN) {
            if (wl_display_read_events(display) != 0)
                return 1;
        } else {
            /* Each successful prepare must be paired with a read or a cancel. */
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0 || (fds[0].revents & (POLLERR | POLLHUP)))
            return 1;
        if (fds[1].revents & POLLIN) {
            struct signalfd_siginfo info;
            if (read(requests, &info, sizeof info) != (ssize_t)sizeof info)
                return 1;
            /* The listener and the details come before the commit, which issues the request. The
               value arrives in on_token_done on a later pass of the loop. */
            struct xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(c.activation);
            xdg_activation_token_v1_add_listener(token, &token_listener, &c);
            xdg_activation_token_v1_set_surface(token, c.surface);
            xdg_activation_token_v1_set_app_id(token, "lullabrook");
            xdg_activation_token_v1_commit(token);
        }
    }
}
