#pragma once

#include <sys/types.h>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Child processes for end-to-end tests: started with posix_spawn from an
// argument vector and an environment (no shell), known by their process id,
// waited for with a deadline and stopped by that id alone.

namespace lullabrook::test {

// The environment of this process as "NAME=value" entries.
std::vector<std::string> currentEnvironment();

// env with each "NAME=value" of overrides put in place of an entry of the
// same name, or added.
std::vector<std::string> withVariables(std::vector<std::string> env,
                                       const std::vector<std::string>& overrides);

struct ProcessResult {
    int exitStatus = -1;  // the exit code, or 128 + signal number
    bool timedOut = false;
    std::string output;  // everything the process wrote to standard output
};

class Subprocess {
public:
    struct Options {
        std::vector<std::string> argv;         // argv[0] is looked up on PATH
        std::vector<std::string> environment;  // empty: this process's environment
        bool captureOutput = false;            // standard output into a pipe (outputFd())
        bool quiet = false;                    // standard error to /dev/null
        std::string errorFile = {};            // non-empty: standard error into this file
    };

    // Starts the process; throws std::runtime_error when it cannot be started.
    explicit Subprocess(Options options);
    // Stops the process if it still runs (see stop()).
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    pid_t pid() const { return m_pid; }
    // Read end of the standard-output pipe, or -1. It stays owned by this object.
    int outputFd() const { return m_outputFd; }

    // The exit status once the process has ended within timeout, else nullopt.
    std::optional<int> waitFor(std::chrono::milliseconds timeout);
    bool running();

    // SIGTERM to the process id, up to grace for it to end, then SIGKILL.
    // Returns the exit status; does nothing more once the process has ended.
    int stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));

    // Runs a command to its end (or kills it after timeout) and returns its
    // status and standard output.
    static ProcessResult run(std::vector<std::string> argv, std::vector<std::string> environment = {},
                             std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

    // Whether a program of that name is on PATH.
    static bool onPath(const std::string& program);

private:
    pid_t m_pid = -1;
    int m_outputFd = -1;
    std::optional<int> m_status;
};

}  // namespace lullabrook::test
