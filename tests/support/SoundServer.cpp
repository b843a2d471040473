/*
 * Carries the life of a private sound server, whichever kind it is: the constructor makes the
 * folder and fixes the address, and start() launches the processes, polls them until the server
 * answers and sees to the sink. The derived class supplies only the launching, and its constructor
 * calls start(). stop() empties m_processes, which start() fills again on a restart, while folder
 * and address stay the same, so a client's address outlives the restart. Questions about sinks and
 * streams go through pactl as a child process.
 */
#include "tests/support/SoundServer.h"

#include "tests/support/PipeWireServer.h"
#include "tests/support/PulseServer.h"

#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace lullabrook::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Empty lines are dropped, so empty output counts as no streams and not as one.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

}  // namespace

const char* soundServerName(SoundServerKind kind) {
    return kind == SoundServerKind::PipeWire ? "PipeWire" : "PulseAudio";
}

bool SoundServer::installed(SoundServerKind kind) {
    return (kind == SoundServerKind::PipeWire ? PipeWireServer::installed() : PulseServer::installed());
}

std::unique_ptr<SoundServer> SoundServer::start(SoundServerKind kind, Options options) {
    if (kind == SoundServerKind::PipeWire)
        return std::make_unique<PipeWireServer>(std::move(options));
    return std::make_unique<PulseServer>(std::move(options));
}

SoundServer::SoundServer(SoundServerKind kind, Options options, const std::string& folderPrefix)
    : m_kind(kind), m_options(std::move(options)) {
    std::string pattern = (std::filesystem::temp_directory_path() / (folderPrefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("SoundServer: cannot make a temporary folder");
    m_folder = pattern;
    std::filesystem::create_directories(socketFolder());
    std::filesystem::create_directories(m_folder + "/home");
    std::filesystem::permissions(m_folder + "/runtime", std::filesystem::perms::owner_all);
    m_address = "unix:" + socketFolder() + "/native";
}

SoundServer::~SoundServer() {
    stop();
    // With an error code remove_all reports a failure there instead of throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::vector<std::string> SoundServer::serverEnvironment(const std::vector<std::string>& more) const {
    std::vector<std::string> variables = {
        "XDG_RUNTIME_DIR=" + m_folder + "/runtime",
        "PULSE_RUNTIME_PATH=" + socketFolder(),
        "HOME=" + m_folder + "/home",
        "XDG_CONFIG_HOME=" + m_folder + "/home/.config",
        "XDG_STATE_HOME=" + m_folder + "/home/.local/state",
        "XDG_DATA_HOME=" + m_folder + "/home/.local/share",
        // No server of the session reaches the user's session bus, nor
        // starts one of its own.
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + m_folder + "/no-bus",
    };
    // The caller's variables go last, as withVariables applies the entries in order and a later
    // one of the same name wins.
    variables.insert(variables.end(), more.begin(), more.end());
    return withVariables(currentEnvironment(), variables);
}

std::string SoundServer::sinkModuleArguments() const {
    return "sink_name=" + m_options.sinkName + " rate=" + std::to_string(m_options.rate) +
           " channels=" + std::to_string(m_options.channels) + " format=float32le";
}

void SoundServer::start() {
    // A socket file left from the previous run would pass the existence check below before the new
    // server listens.
    std::error_code ignored;
    std::filesystem::remove(socketFolder() + "/native", ignored);
    launch();

    const auto deadline = Clock::now() + m_options.startTimeout;
    // Both waits below share one deadline, so startTimeout covers the answer and the sink
    // together. Each turn looks at the processes first: one that dies at start-up is reported at
    // once, not after the full timeout. The processes are stopped before the throw, so a failed
    // restart() leaves none behind.
    const auto waitFor = [&](auto ready, const char* what) {
        for (;;) {
            for (const auto& process : m_processes)
                if (!process->running()) {
                    stop();
                    throw std::runtime_error(std::string("SoundServer: ") + name() + " ended at start-up");
                }
            if (ready())
                return;
            if (Clock::now() >= deadline) {
                stop();
                throw std::runtime_error(std::string("SoundServer: ") + name() + ": " + what + " in time");
            }
            std::this_thread::sleep_for(20ms);
        }
    };
    waitFor(
        [&] {
            // While the socket is not there, the first test fails and no pactl is started for
            // nothing.
            return std::filesystem::exists(socketFolder() + "/native") && pactl({"info"}).exitStatus == 0;
        },
        "no answer");
    if (!m_options.withSink)
        return;
    // Loading goes through pactl, so it has to wait until the server answers.
    if (!launchLoadsSink())
        loadSink();
    waitFor([&] { return hasDefaultSink(); }, "the null sink is not the default output");
}

void SoundServer::loadSink() {
    std::vector<std::string> arguments = {"load-module", "module-null-sink"};
    // No shell splits the words for pactl, so each "key=value" becomes an argument of its own; the
    // sink's name must therefore hold no spaces.
    std::istringstream words(sinkModuleArguments());
    for (std::string word; words >> word;)
        arguments.push_back(word);
    if (pactl(std::move(arguments)).exitStatus != 0)
        throw std::runtime_error("SoundServer: cannot load the null sink");
}

bool SoundServer::hasDefaultSink() const {
    const ProcessResult result = pactl({"get-default-sink"});
    return result.exitStatus == 0 &&
           splitLines(result.output) == std::vector<std::string>{m_options.sinkName};
}

void SoundServer::addSink() {
    if (m_options.withSink)
        return;
    loadSink();
    // Set only after loadSink() has returned without throwing, so the option never claims a sink
    // that failed to load.
    m_options.withSink = true;
}

void SoundServer::restart(bool withSink) {
    stop();
    m_options.withSink = withSink;
    start();
}

pid_t SoundServer::pid() const {
    // launch() puts the process that answers the clients last.
    return m_processes.empty() ? -1 : m_processes.back()->pid();
}

bool SoundServer::running() const {
    return !m_processes.empty() && m_processes.back()->running();
}

std::vector<std::string> SoundServer::clientEnvironment() const {
    return withVariables(currentEnvironment(), {"PULSE_SERVER=" + m_address});
}

void SoundServer::exportToThisProcess() const {
    ::setenv("PULSE_SERVER", m_address.c_str(), 1);
}

ProcessResult SoundServer::pactl(std::vector<std::string> arguments) const {
    // The environment is left empty, so pactl inherits this process's own; the server is named by
    // the argument instead. A pactl that gets no answer, say from a frozen server, is ended after
    // five seconds.
    arguments.insert(arguments.begin(), {"pactl", "--server=" + m_address});
    return Subprocess::run(std::move(arguments), {}, 5s);
}

std::vector<std::string> SoundServer::sinkInputs() const {
    // Only the output is looked at, not the exit status: a pactl that fails and prints nothing
    // counts as no streams.
    return splitLines(pactl({"list", "short", "sink-inputs"}).output);
}

bool SoundServer::waitForSinkInputs(std::size_t count, std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    // The count must match exactly, so this can also wait for streams to go away, with a count of
    // 0.
    while (sinkInputs().size() != count) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::unique_ptr<MonitorRecorder> SoundServer::recordMonitor() const {
    return std::make_unique<MonitorRecorder>(m_address, m_options.sinkName, m_options.rate);
}

void SoundServer::freeze() {
    if (m_frozen)
        return;
    // running() also reaps a process that has ended, so no signal is sent to a pid that is no
    // longer ours.
    for (const auto& process : m_processes)
        if (process->running())
            ::kill(process->pid(), SIGSTOP);
    m_frozen = true;
}

void SoundServer::thaw() {
    if (m_frozen)
        for (const auto& process : m_processes)
            if (process->running())
                ::kill(process->pid(), SIGCONT);
    m_frozen = false;
}

void SoundServer::stop() {
    // A stopped process does not act on SIGTERM until it is continued, so without this each one
    // would use up its grace period and be killed.
    thaw();
    for (auto process = m_processes.rbegin(); process != m_processes.rend(); ++process)
        (*process)->stop();
    m_processes.clear();
}

}  // namespace lullabrook::test
