#include "platform/shell/DesktopOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace lullabrook {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How often the opener is asked whether it has ended while the window waits.
constexpr auto kPollInterval = 5ms;

// Starts program with one argument, standard input from /dev/null; -1 when
// it cannot be started (not installed, not executable).
pid_t spawn(const std::string& program, const std::string& argument) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string arg0 = program;
    std::string arg1 = argument;
    std::vector<char*> argv = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

}  // namespace

DesktopOpener::DesktopOpener(std::string program, std::chrono::milliseconds bound)
    : m_program(std::move(program)), m_bound(bound) {}

bool DesktopOpener::operator()(const QUrl& url) const {
    const pid_t pid = spawn(m_program, url.toString(QUrl::FullyEncoded).toStdString());
    if (pid < 0)
        return false;
    const auto deadline = Clock::now() + m_bound;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return false;  // not our child any more: nothing to judge by
        if (Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kPollInterval);
    }
    // Still running: the browser itself, started in the opener's place. It
    // goes on; a thread of its own waits for it so that it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace lullabrook
