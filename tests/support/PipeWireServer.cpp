#include "tests/support/PipeWireServer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace lullabrook::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

}  // namespace

bool PipeWireServer::installed() {
    for (const char* program : {"pipewire", "pipewire-pulse", "wireplumber", "pactl", "parec"})
        if (!Subprocess::onPath(program))
            return false;
    return true;
}

PipeWireServer::PipeWireServer() : PipeWireServer(Options{}) {}

PipeWireServer::PipeWireServer(Options options)
    : SoundServer(SoundServerKind::PipeWire, std::move(options), "lullabrook-pipewire") {
    // PipeWire reads only the folder that PIPEWIRE_CONFIG_DIR names: the
    // shared configuration, and beside it the graph's clock at the sink's rate.
    fs::copy(LULLABROOK_PIPEWIRE_CONFIG, configFolder(), fs::copy_options::recursive);
    fs::create_directories(configFolder() + "/pipewire.conf.d");
    const std::string rate = std::to_string(this->options().rate);
    std::ofstream(configFolder() + "/pipewire.conf.d/clock.conf")
        << "context.properties = {\n    default.clock.rate = " << rate
        << "\n    default.clock.allowed-rates = [ " << rate << " ]\n}\n";
    start();
}

void PipeWireServer::launch() {
    const std::vector<std::string> env = serverEnvironment({
        "PIPEWIRE_CONFIG_DIR=" + configFolder(),
        "PIPEWIRE_RUNTIME_DIR=" + folder() + "/runtime",
        "PIPEWIRE_REMOTE=pipewire-0",
        "WIREPLUMBER_CONFIG_DIR=" + configFolder() + "/wireplumber",
    });
    const auto spawn = [&](const char* program) {
        m_processes.push_back(std::make_unique<Subprocess>(Subprocess::Options{{program}, env, false, true}));
    };
    // The session manager and the pulse server connect to the daemon once,
    // at their start: the daemon first, until its socket is there.
    const std::string socket = folder() + "/runtime/pipewire-0";
    std::error_code ignored;
    fs::remove(socket, ignored);
    fs::remove(socket + ".lock", ignored);
    spawn("pipewire");
    const auto deadline = Clock::now() + options().startTimeout;
    while (!fs::exists(socket)) {
        if (!m_processes.back()->running() || Clock::now() >= deadline)
            return;  // start() finds that it does not answer
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    spawn("wireplumber");
    spawn("pipewire-pulse");
}

std::vector<std::string> PipeWireServer::clientEnvironment() const {
    return withVariables(SoundServer::clientEnvironment(),
                         {"PIPEWIRE_RUNTIME_DIR=" + folder() + "/runtime", "PIPEWIRE_REMOTE=pipewire-0"});
}

void PipeWireServer::exportToThisProcess() const {
    SoundServer::exportToThisProcess();
    ::setenv("PIPEWIRE_RUNTIME_DIR", (folder() + "/runtime").c_str(), 1);
    ::setenv("PIPEWIRE_REMOTE", "pipewire-0", 1);
}

}  // namespace lullabrook::test
