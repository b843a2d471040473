/*
 * Starts a child with posix_spawnp and follows it by its process id until it is reaped. waitFor()
 * is the one place that calls waitpid, and it keeps the result in m_status; running() and stop()
 * are built on it, so they can be called in any order and repeatedly. run() puts these together
 * for a short command: it reads the output up to a deadline, then collects the exit status.
 */
#include "tests/support/Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace lullabrook::test {
namespace {

using Clock = std::chrono::steady_clock;

// A death by signal is reported as a shell does it: SIGKILL, signal 9, gives 137.
int decodeStatus(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// The pointers lead into the strings themselves, so the vector passed in must outlive the result
// and stay unchanged. The closing null marks the end of the list for the spawn call.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        env.emplace_back(*e);
    return env;
}

std::vector<std::string> withVariables(std::vector<std::string> env,
                                       const std::vector<std::string>& overrides) {
    for (const std::string& entry : overrides) {
        // The name keeps its "=", so that "HOME=" does not match an entry such as "HOMEPAGE=...".
        // Each override must therefore contain one.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (std::string& existing : env)
            if (existing.compare(0, name.size(), name) == 0) {
                // The search goes on after a match, so duplicates of a variable are all replaced
                // and no old value survives.
                existing = entry;
                replaced = true;
            }
        if (!replaced)
            env.push_back(entry);
    }
    return env;
}

Subprocess::Subprocess(Options options) {
    if (options.argv.empty())
        throw std::runtime_error("Subprocess: no program");
    // An empty environment means this process's own, not a child without variables.
    std::vector<std::string> env = options.environment.empty() ? currentEnvironment() : options.environment;
    std::vector<char*> argv = pointers(options.argv);
    std::vector<char*> envp = pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With no input to read, the child cannot wait on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!options.errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    else if (options.quiet)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int pipeFds[2] = {-1, -1};
    if (options.captureOutput) {
        // Close-on-exec keeps both ends out of other children, where a stray write end would hold
        // back the end of the output. The copy made as descriptor 1 does not carry the flag and
        // stays open in the child.
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            throw std::runtime_error("Subprocess: pipe failed");
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    }
    // The child starts in its own process group, so that a terminal's
    // signals meant for the test do not reach it twice.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int error = ::posix_spawnp(&m_pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or a read would never see the end of the output after
    // the child is gone.
    if (options.captureOutput) {
        ::close(pipeFds[1]);
        m_outputFd = pipeFds[0];
    }
    if (error != 0) {
        // A constructor that throws runs no destructor, so the pipe is closed here.
        if (m_outputFd >= 0)
            ::close(m_outputFd);
        throw std::runtime_error("Subprocess: cannot start " + options.argv[0] + ": " + std::strerror(error));
    }
}

Subprocess::~Subprocess() {
    stop();
    if (m_outputFd >= 0)
        ::close(m_outputFd);
}

std::optional<int> Subprocess::waitFor(std::chrono::milliseconds timeout) {
    // Once reaped, the child is unknown to waitpid, so later calls answer from the kept status.
    if (m_status)
        return m_status;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_status = decodeStatus(status);
            return m_status;
        }
        // There is no such child to wait for; -1 is kept, so that the process counts as ended.
        if (done < 0 && errno != EINTR) {
            m_status = -1;
            return m_status;
        }
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool Subprocess::running() {
    // A zero timeout makes one check without sleeping, which also reaps a child that has ended.
    return !waitFor(std::chrono::milliseconds(0));
}

int Subprocess::stop(std::chrono::milliseconds grace) {
    // kill with 0 or a negative id would reach whole process groups.
    if (m_pid <= 0)
        return -1;
    if (running()) {
        ::kill(m_pid, SIGTERM);
        if (!waitFor(grace)) {
            ::kill(m_pid, SIGKILL);
            waitFor(std::chrono::milliseconds(10000));
        }
    }
    return m_status.value_or(-1);
}

ProcessResult Subprocess::run(std::vector<std::string> argv, std::vector<std::string> environment,
                              std::chrono::milliseconds timeout) {
    Subprocess process({std::move(argv), std::move(environment), true, true});
    ProcessResult result;
    const auto deadline = Clock::now() + timeout;
    char buffer[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            result.timedOut = true;
            break;
        }
        pollfd fd{process.outputFd(), POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check, which alone decides
        // that time is up.
        if (::poll(&fd, 1, static_cast<int>(left)) <= 0)
            continue;
        const ssize_t n = ::read(process.outputFd(), buffer, sizeof buffer);
        if (n > 0)
            result.output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    if (result.timedOut)
        process.stop(std::chrono::milliseconds(500));
    // The output can end a little before the process does, so its exit still has to be waited for.
    const auto status = process.waitFor(std::chrono::milliseconds(result.timedOut ? 10000 : 5000));
    // The argument of value_or is evaluated in either case, but stop() sends no signal once the
    // status is known and just returns it. A child that closed its output and ran on is stopped
    // here.
    result.exitStatus = status.value_or(process.stop());
    return result;
}

bool Subprocess::onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string paths = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= paths.size()) {
        // The last folder has no colon after it, so the end is capped at the length: in
        // "/usr/bin:/bin" the ends are 8 and 13, and start then becomes 14, which ends the loop.
        const std::size_t end = std::min(paths.find(':', start), paths.size());
        const std::string candidate = paths.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace lullabrook::test
