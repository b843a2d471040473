/*
 * Runs one pulseaudio process that is set up wholly by its command line. The base class's start()
 * calls launch() at construction and again at each restart, then waits until the socket answers
 * and the sink is the default.
 */
#include "tests/support/PulseServer.h"

namespace lullabrook::test {

bool PulseServer::installed() {
    return Subprocess::onPath("pulseaudio") && Subprocess::onPath("pactl") && Subprocess::onPath("parec");
}

PulseServer::PulseServer() : PulseServer(Options{}) {}

PulseServer::PulseServer(Options options)
    : SoundServer(SoundServerKind::PulseAudio, std::move(options), "lullabrook-pulse") {
    // Called here and not in the base constructor, where the virtual launch() could not yet reach
    // this class.
    start();
}

void PulseServer::launch() {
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
    if (options().withSink)
        argv.push_back("--load=module-null-sink " + sinkModuleArguments());
    // The socket must be the path that the base class put into m_address, or no client would find
    // the server.
    argv.push_back("--load=module-native-protocol-unix socket=" + socketFolder() +
                   "/native auth-anonymous=1");
    m_processes.push_back(
        std::make_unique<Subprocess>(Subprocess::Options{std::move(argv), serverEnvironment(), false, true}));
}

}  // namespace lullabrook::test
