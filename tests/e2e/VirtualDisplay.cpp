#include "tests/e2e/VirtualDisplay.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <stdexcept>
#include <thread>

namespace lullabrook::test {
namespace {

using Clock = std::chrono::steady_clock;

// Whether a client can open the display; the connection is closed at once.
bool answers(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

}  // namespace

bool VirtualDisplay::installed() {
    return Subprocess::onPath("Xvfb");
}

VirtualDisplay::VirtualDisplay(std::chrono::milliseconds timeout) {
    // With -displayfd the server chooses a free display number and writes it,
    // followed by a newline, to the given descriptor (here its standard
    // output, a pipe to us) once it is ready for clients.
    m_process = std::make_unique<Subprocess>(Subprocess::Options{
        {"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
        {},
        true,
        true});

    const auto deadline = Clock::now() + timeout;
    std::string number;
    while (number.empty() || number.back() != '\n') {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || !m_process->running()) {
            stop();
            throw std::runtime_error("VirtualDisplay: Xvfb did not report a display number");
        }
        pollfd fd{m_process->outputFd(), POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left)) <= 0)
            continue;
        char c = 0;
        const ssize_t n = ::read(m_process->outputFd(), &c, 1);
        if (n == 1)
            number.push_back(c);
        else if (n == 0 || errno != EINTR) {
            stop();
            throw std::runtime_error("VirtualDisplay: Xvfb closed its output before it was ready");
        }
    }
    number.pop_back();
    m_name = ":" + number;

    while (!answers(m_name)) {
        if (Clock::now() >= deadline || !m_process->running()) {
            stop();
            throw std::runtime_error("VirtualDisplay: " + m_name + " does not answer");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

VirtualDisplay::~VirtualDisplay() {
    stop();
}

void VirtualDisplay::stop() {
    if (m_process)
        m_process->stop();
}

}  // namespace lullabrook::test
