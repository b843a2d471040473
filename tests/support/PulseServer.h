#pragma once

#include "Subprocess.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A private PulseAudio server for end-to-end tests: one null sink (or, on
// request, no output at all), reached
// through a unix socket in a temporary folder of its own, so that tests
// never touch the user's sound server. Clients find it through the
// environment that clientEnvironment() gives (PULSE_SERVER). The server and
// every recorder are stopped by their process id.
//
// Typical use:
//   if (!PulseServer::installed()) GTEST_SKIP() << "pulseaudio is not installed";
//   PulseServer server;                       // waits until it answers
//   server.exportToThisProcess();             // for an in-process client
//   auto monitor = server.recordMonitor();    // float32 mono at the sink rate
//   ... play something ...
//   monitor->waitForSamples(n, 5s);
//   std::vector<float> heard = monitor->samples();

namespace lullabrook::testing {

// Records the monitor of the null sink with parec, into memory.
class MonitorRecorder {
public:
    MonitorRecorder(const std::string& serverAddress, const std::string& sinkName, int rate);
    ~MonitorRecorder();  // stops parec
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    // Samples recorded so far (float, one channel, at the sink's rate).
    std::size_t sampleCount() const;
    std::vector<float> samples(std::size_t from = 0) const;
    // Waits until at least count samples are there; false at the deadline.
    bool waitForSamples(std::size_t count, std::chrono::milliseconds timeout) const;
    pid_t pid() const { return m_process->pid(); }

private:
    void readLoop();

    std::unique_ptr<Subprocess> m_process;
    mutable std::mutex m_mutex;
    std::vector<float> m_samples;
    std::string m_partial;  // bytes of a sample split between two reads
    std::thread m_reader;
};

class PulseServer {
public:
    struct Options {
        std::string sinkName = "lullabrook_test";
        int rate = 22050;
        int channels = 1;
        // false: the server answers its clients but has no sink, as on a
        // machine whose sound server found no output device.
        bool withSink = true;
        std::chrono::milliseconds startTimeout{15000};
    };

    // Whether pulseaudio, pactl and parec are installed.
    static bool installed();

    // Starts the server and waits until it answers; throws std::runtime_error
    // when it does not come up in time.
    PulseServer();
    explicit PulseServer(Options options);
    ~PulseServer();  // stop(), then the temporary folder is removed
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // "unix:<folder>/native"
    const std::string& serverAddress() const { return m_address; }
    const std::string& sinkName() const { return m_options.sinkName; }
    int rate() const { return m_options.rate; }
    pid_t pid() const { return m_process ? m_process->pid() : -1; }
    bool running() const { return m_process && m_process->running(); }

    // This process's environment with PULSE_SERVER pointing at the server,
    // for a client started as a child process.
    std::vector<std::string> clientEnvironment() const;
    // Sets PULSE_SERVER in this process, for a client in the test itself.
    void exportToThisProcess() const;

    // Runs pactl against this server.
    ProcessResult pactl(std::vector<std::string> arguments) const;
    // One line per playback stream ("pactl list short sink-inputs").
    std::vector<std::string> sinkInputs() const;
    // Polls sinkInputs() until it has count lines; false at the deadline.
    bool waitForSinkInputs(std::size_t count, std::chrono::milliseconds timeout) const;

    // Records the null sink's monitor from now on.
    std::unique_ptr<MonitorRecorder> recordMonitor() const;

    // SIGSTOP and SIGCONT to the server's process id: a server that hangs
    // (it neither answers nor closes its connections), and then goes on.
    void freeze();
    void thaw();

    // SIGTERM to the server's process id (thawed first), a deadline, then SIGKILL.
    void stop();
    // Stops the server and starts a fresh one on the same socket, as when
    // the desktop's sound server restarts; without a sink when withSink is
    // false.
    void restart(bool withSink = true);
    // Loads the null sink into a server that has none, as when an output
    // device is plugged in.
    void addSink();

private:
    void start();
    std::string sinkModuleArguments() const;

    Options m_options;
    std::string m_folder;
    std::string m_address;
    std::unique_ptr<Subprocess> m_process;
    bool m_frozen = false;
};

}  // namespace lullabrook::testing
