#pragma once

#include "product/MixFormat.h"
#include "tests/support/MonitorRecorder.h"
#include "tests/support/Subprocess.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// A private sound server for end-to-end tests and benchmarks: one null sink
// (or, on request, no output at all), reached through PulseAudio's protocol
// on a unix socket in a temporary folder of its own, so that tests never
// touch the user's sound server. Two servers stand behind this one
// interface: PulseAudio itself (PulseServer) and PipeWire with its pulse
// server and session manager (PipeWireServer). Clients find the server
// through the environment that clientEnvironment() gives (PULSE_SERVER).
// Every process of the server and every recorder is stopped by its process
// id.
//
// Typical use:
//   if (!SoundServer::installed(kind)) GTEST_SKIP() << ...;
//   auto server = SoundServer::start(kind);   // waits until it answers
//   server->exportToThisProcess();            // for an in-process client
//   auto monitor = server->recordMonitor();   // float32 mono at the sink rate
//   ... play something ...
//   monitor->waitForSamples(n, 5s);
//   std::vector<float> heard = monitor->samples();

namespace lullabrook::test {

enum class SoundServerKind { PulseAudio, PipeWire };

// "PulseAudio" or "PipeWire", as in test names.
const char* soundServerName(SoundServerKind kind);

// How a server is set up.
struct SoundServerOptions {
    std::string sinkName = "lullabrook_test";
    int rate = product::kMixRate;
    int channels = 1;
    // false: the server answers its clients but has no sink, as on a
    // machine whose sound server found no output device.
    bool withSink = true;
    std::chrono::milliseconds startTimeout{15000};
};

class SoundServer {
public:
    using Options = SoundServerOptions;

    // Whether the server's programs, pactl and parec are installed.
    static bool installed(SoundServerKind kind);
    // Starts a server of that kind and waits until it answers (and, with a
    // sink, until that sink is its default); throws std::runtime_error when
    // it does not come up in time.
    static std::unique_ptr<SoundServer> start(SoundServerKind kind, Options options = {});

    virtual ~SoundServer();  // stop(), then the temporary folder is removed
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    SoundServerKind kind() const { return m_kind; }
    const char* name() const { return soundServerName(m_kind); }
    // "unix:<folder>/.../native"
    const std::string& serverAddress() const { return m_address; }
    const std::string& sinkName() const { return m_options.sinkName; }
    int rate() const { return m_options.rate; }
    // The process that answers the clients (pulseaudio, pipewire-pulse).
    pid_t pid() const;
    bool running() const;

    // This process's environment with PULSE_SERVER pointing at the server,
    // for a client started as a child process.
    virtual std::vector<std::string> clientEnvironment() const;
    // Sets the same variables in this process, for a client in the test itself.
    virtual void exportToThisProcess() const;

    // Runs pactl against this server.
    ProcessResult pactl(std::vector<std::string> arguments) const;
    // One line per playback stream ("pactl list short sink-inputs").
    std::vector<std::string> sinkInputs() const;
    // Polls sinkInputs() until it has count lines; false at the deadline.
    bool waitForSinkInputs(std::size_t count, std::chrono::milliseconds timeout) const;

    // Records the null sink's monitor from now on.
    std::unique_ptr<MonitorRecorder> recordMonitor() const;

    // SIGSTOP and SIGCONT to every process of the server: a server that
    // hangs (it neither answers nor closes its connections), and then goes on.
    void freeze();
    void thaw();

    // SIGTERM to each of the server's processes (thawed first), the one that
    // answers the clients first, each with a deadline, then SIGKILL.
    void stop();
    // Stops the server and starts a fresh one on the same socket, as when
    // the desktop's sound server restarts; without a sink when withSink is
    // false.
    void restart(bool withSink = true);
    // Loads the null sink into a server that has none, as when an output
    // device is plugged in.
    void addSink();

protected:
    SoundServer(SoundServerKind kind, Options options, const std::string& folderPrefix);

    // Starts the server: launch(), then waits until it answers and has its
    // sink. Derived constructors call it last.
    void start();
    // Starts the server's processes into m_processes, in the order they are
    // to start (the one that answers the clients last); returns when they
    // are started, not when they answer.
    virtual void launch() = 0;
    // Whether launch() loads the sink itself (else start() loads it
    // through the pulse protocol once the server answers).
    virtual bool launchLoadsSink() const = 0;
    // The private folder's path, the pulse socket's folder in it and the
    // module-null-sink arguments of the sink.
    const std::string& folder() const { return m_folder; }
    std::string socketFolder() const { return m_folder + "/runtime/pulse"; }
    std::string sinkModuleArguments() const;
    const Options& options() const { return m_options; }
    // The environment of the server's processes: a home, runtime and
    // configuration folders of their own.
    std::vector<std::string> serverEnvironment(const std::vector<std::string>& more = {}) const;

    std::vector<std::unique_ptr<Subprocess>> m_processes;

private:
    void loadSink();
    bool hasDefaultSink() const;

    SoundServerKind m_kind;
    Options m_options;
    std::string m_folder;
    std::string m_address;
    bool m_frozen = false;
};

}  // namespace lullabrook::test
