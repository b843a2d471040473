// The end of a program that uses the sound layer, on a private sound
// server: SoundEndProbe plays through the layer and ends as the program's
// main() does, with the server answering or stopped with SIGSTOP. When the
// layer gives up waiting for a hung server at the end, nothing of it may run
// after main() returns: static objects are destroyed then, under any thread
// still running.

#include "tests/support/SoundServer.h"
#include "tests/support/Subprocess.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

namespace lullabrook::test {
namespace {

using namespace std::chrono_literals;
using test::SoundServer;
using test::SoundServerKind;

std::string readAll(int fd) {
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(got));
    return text;
}

struct EndCase {
    const char* name;
    SoundServerKind server;
    bool frozen;  // the server is stopped with SIGSTOP before the program ends
};
constexpr EndCase kCases[] = {
    {"PulseAudioAnswering", SoundServerKind::PulseAudio, false},
    {"PulseAudioStopped", SoundServerKind::PulseAudio, true},
    {"PipeWireStopped", SoundServerKind::PipeWire, true},
};

// How gtest (and so ctest's list of tests) shows a case.
void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

// Whether the monitor carries a tone (a 20 ms piece above -20 dBFS) within
// a bound no working server misses.
bool heard(const test::MonitorRecorder& monitor) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (std::size_t from = 0; std::chrono::steady_clock::now() < deadline;) {
        if (!monitor.waitForSamples(from + 441, 5s))
            return false;
        for (float s : monitor.samples(from))
            if (std::abs(s) > 0.1f)
                return true;
        from = monitor.sampleCount();
    }
    return false;
}

class ProgramEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgramEnd, NothingOfTheSoundLayerRunsAfterMainReturns) {
    const EndCase& c = GetParam();
    if (!SoundServer::installed(c.server))
        GTEST_SKIP() << test::soundServerName(c.server) << ", pactl or parec is not installed";
    char pattern[] = "/tmp/lullabrook-end-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    test::writeFile(folder + "/a.wav", test::monoWav16(test::sineWave(441.0, 0.5, 22050, 22050)));
    const auto server = SoundServer::start(c.server);

    test::Subprocess probe({.argv = {LULLABROOK_SOUND_END_PROBE, folder + "/a.wav", folder + "/go"},
                               .environment = server->clientEnvironment(),
                               .captureOutput = true});
    ASSERT_TRUE(server->waitForSinkInputs(1, 10s)) << "the probe never played";
    {
        // The stream is running, not starting: its tone is on the sink.
        const auto monitor = server->recordMonitor();
        ASSERT_TRUE(heard(*monitor)) << "the probe's tone never sounded";
    }
    if (c.frozen)
        server->freeze();
    std::ofstream(folder + "/go").put('\n');

    const std::optional<int> status = probe.waitFor(20s);
    // The server goes on either way, so that nothing is left waiting on it.
    server->thaw();
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    const std::string output = readAll(probe.outputFd());
    std::filesystem::remove_all(folder);
    EXPECT_EQ(*status, 0);
    EXPECT_NE(output.find("playing\nreleased\n"), std::string::npos)
        << "the output was not flushed: " << output;
    // The exit handlers run once main() has returned; they may, but only
    // when the layer has no thread left.
    const auto after = output.find("threads after main: ");
    if (after != std::string::npos) {
        EXPECT_EQ(output.substr(after), "threads after main: 1\n")
            << "the sound layer still had threads running after main() returned";
    }
    if (!c.frozen) {
        EXPECT_NE(after, std::string::npos) << "main() did not return although nothing was left running";
    }
}

INSTANTIATE_TEST_SUITE_P(, ProgramEnd, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lullabrook::test
