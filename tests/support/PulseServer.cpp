#include "PulseServer.h"

#include <poll.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace lullabrook::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

}  // namespace

MonitorRecorder::MonitorRecorder(const std::string& serverAddress, const std::string& sinkName, int rate) {
    m_process = std::make_unique<Subprocess>(Subprocess::Options{
        {"parec", "--server=" + serverAddress, "--device=" + sinkName + ".monitor", "--format=float32le",
         "--rate=" + std::to_string(rate), "--channels=1", "--raw", "--latency-msec=20"},
        {},
        true,
        true});
    m_reader = std::thread([this] { readLoop(); });
}

MonitorRecorder::~MonitorRecorder() {
    m_process->stop();
    m_reader.join();
}

void MonitorRecorder::readLoop() {
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(m_process->outputFd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        std::lock_guard lock(m_mutex);
        m_partial.append(buffer, static_cast<std::size_t>(n));
        const std::size_t whole = m_partial.size() / sizeof(float);
        const std::size_t start = m_samples.size();
        m_samples.resize(start + whole);
        std::memcpy(m_samples.data() + start, m_partial.data(), whole * sizeof(float));
        m_partial.erase(0, whole * sizeof(float));
    }
}

std::size_t MonitorRecorder::sampleCount() const {
    std::lock_guard lock(m_mutex);
    return m_samples.size();
}

std::vector<float> MonitorRecorder::samples(std::size_t from) const {
    std::lock_guard lock(m_mutex);
    if (from >= m_samples.size())
        return {};
    return std::vector<float>(m_samples.begin() + static_cast<std::ptrdiff_t>(from), m_samples.end());
}

bool MonitorRecorder::waitForSamples(std::size_t count, std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    while (sampleCount() < count) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

bool PulseServer::installed() {
    return Subprocess::onPath("pulseaudio") && Subprocess::onPath("pactl") && Subprocess::onPath("parec");
}

PulseServer::PulseServer() : PulseServer(Options{}) {}

PulseServer::PulseServer(Options options) : m_options(std::move(options)) {
    char pattern[] = "/tmp/lullabrook-pulse-XXXXXX";
    if (!::mkdtemp(pattern))
        throw std::runtime_error("PulseServer: cannot make a temporary folder");
    m_folder = pattern;
    std::filesystem::create_directories(m_folder + "/runtime");
    std::filesystem::create_directories(m_folder + "/home");
    m_address = "unix:" + m_folder + "/native";
    start();
}

void PulseServer::restart(bool withSink) {
    stop();
    m_options.withSink = withSink;
    start();
}

std::string PulseServer::sinkModuleArguments() const {
    return "sink_name=" + m_options.sinkName + " rate=" + std::to_string(m_options.rate) +
           " channels=" + std::to_string(m_options.channels) + " format=float32le";
}

void PulseServer::addSink() {
    if (m_options.withSink)
        return;
    std::vector<std::string> arguments = {"load-module", "module-null-sink"};
    std::istringstream words(sinkModuleArguments());
    for (std::string word; words >> word;)
        arguments.push_back(word);
    if (pactl(std::move(arguments)).exitStatus != 0)
        throw std::runtime_error("PulseServer: cannot load the null sink");
    m_options.withSink = true;
}

void PulseServer::start() {
    const std::string socket = m_folder + "/native";
    std::error_code ignored;
    std::filesystem::remove(socket, ignored);

    const std::vector<std::string> env = withVariables(
        currentEnvironment(),
        {"XDG_RUNTIME_DIR=" + m_folder + "/runtime", "HOME=" + m_folder + "/home",
         "XDG_CONFIG_HOME=" + m_folder + "/home/.config", "PULSE_RUNTIME_PATH=" + m_folder + "/runtime"});
    // No configuration files (-n), never exit when idle; the socket lives in
    // our private folder (mode 0700), so anonymous access is safe.
    std::vector<std::string> argv{"pulseaudio",
                                  "-n",
                                  "--daemonize=no",
                                  "--exit-idle-time=-1",
                                  "--use-pid-file=no",
                                  "--system=no",
                                  "--disallow-module-loading=no",
                                  "--log-target=stderr",
                                  "--log-level=error"};
    if (m_options.withSink)
        argv.push_back("--load=module-null-sink " + sinkModuleArguments());
    argv.push_back("--load=module-native-protocol-unix socket=" + socket + " auth-anonymous=1");
    m_process = std::make_unique<Subprocess>(Subprocess::Options{std::move(argv), env, false, true});

    const auto deadline = Clock::now() + m_options.startTimeout;
    for (;;) {
        if (!m_process->running())
            throw std::runtime_error("PulseServer: pulseaudio ended at start-up");
        if (std::filesystem::exists(socket) && pactl({"info"}).exitStatus == 0)
            break;
        if (Clock::now() >= deadline) {
            stop();
            throw std::runtime_error("PulseServer: no answer from pulseaudio in time");
        }
        std::this_thread::sleep_for(20ms);
    }
}

PulseServer::~PulseServer() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::vector<std::string> PulseServer::clientEnvironment() const {
    return withVariables(currentEnvironment(), {"PULSE_SERVER=" + m_address});
}

void PulseServer::exportToThisProcess() const {
    ::setenv("PULSE_SERVER", m_address.c_str(), 1);
}

ProcessResult PulseServer::pactl(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"pactl", "--server=" + m_address});
    return Subprocess::run(std::move(arguments), {}, 5s);
}

std::vector<std::string> PulseServer::sinkInputs() const {
    return splitLines(pactl({"list", "short", "sink-inputs"}).output);
}

bool PulseServer::waitForSinkInputs(std::size_t count, std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    while (sinkInputs().size() != count) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::unique_ptr<MonitorRecorder> PulseServer::recordMonitor() const {
    return std::make_unique<MonitorRecorder>(m_address, m_options.sinkName, m_options.rate);
}

void PulseServer::freeze() {
    if (m_process && !m_frozen && ::kill(m_process->pid(), SIGSTOP) == 0)
        m_frozen = true;
}

void PulseServer::thaw() {
    if (m_process && m_frozen)
        ::kill(m_process->pid(), SIGCONT);
    m_frozen = false;
}

void PulseServer::stop() {
    thaw();
    if (m_process)
        m_process->stop();
}

}  // namespace lullabrook::testing
