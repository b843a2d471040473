// lullabrook_close_window WINDOW-ID: sends the window manager's close request
// (WM_DELETE_WINDOW) to a window of the display named by DISPLAY, as a
// window manager's close button would. Scripts use it where xdotool's
// windowclose would destroy the window instead of asking the program.
#include "tests/e2e/WindowProbe.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WINDOW-ID\n", argv[0]);
        return 2;
    }
    const char* display = std::getenv("DISPLAY");
    try {
        const unsigned long window = std::stoul(argv[1], nullptr, 0);
        lullabrook::test::WindowProbe probe(display ? display : "");
        probe.sendCloseRequest(window);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
