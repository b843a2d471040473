// The program as the Debian packages install it, lullabrook and
// lullabrook-data unpacked by the package test with dpkg -x into one clean
// folder: started through /usr/bin/lullabrook of the unpacked tree from
// another folder, on a private X display with a window manager and a private
// sound server. It finds the recordings of the data package through the
// links of its application folder, plays Light Rain, shows the mixer with
// the window class that the packaged desktop entry names, and ends with
// status 0 when the mixer is closed.

#include "tests/e2e/DesktopSession.h"
#include "tests/support/PulseServer.h"
#include "tests/support/Subprocess.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

namespace lullabrook::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const fs::path kRoot = LULLABROOK_PACKAGE_ROOT;
constexpr const char* kMainCaption = "lullabrook.example";

// The level of samples [from, from + count) in dB of full scale.
double rmsDb(const std::vector<float>& samples, std::size_t from, std::size_t count) {
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return 10.0 * std::log10(std::max(sum / static_cast<double>(count), 1e-24));
}

std::string desktopValue(const std::string& key) {
    std::ifstream entry(kRoot / "usr/share/applications/example.lullabrook.Lullabrook.desktop");
    std::string line;
    while (std::getline(entry, line))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

TEST(PackageE2eTest, TheUnpackedProgramPlaysLightRainAndEndsWhenClosed) {
    if (const std::string missing = DesktopSession::missingTool(); !missing.empty())
        GTEST_SKIP() << missing << " is not installed";
    if (!PulseServer::installed() || !Subprocess::onPath("xprop"))
        GTEST_SKIP() << "pulseaudio or xprop is not installed";
    ASSERT_TRUE(fs::exists(kRoot / "usr/bin/lullabrook"))
        << "no unpacked packages: run the test Package.* first";
    DesktopSession session;
    WindowProbe& windows = session.windows();
    PulseServer server;
    const auto recorder = server.recordMonitor();
    // The program's private runtime folder: a new one for each run (mode
    // 0700, as mkdtemp makes it), removed however the test ends.
    std::string runtime = (fs::temp_directory_path() / "lullabrook-package-XXXXXX").string();
    ASSERT_NE(::mkdtemp(runtime.data()), nullptr) << "cannot make a temporary folder";
    struct RemovedAtEnd {
        fs::path path;
        ~RemovedAtEnd() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removed{runtime};
    Subprocess program({{(kRoot / "usr/bin/lullabrook").string()},
                        session.programEnvironment(server.clientEnvironment(), runtime),
                        false,
                        false});

    // Light Rain: a second of sound well above silence (its default level
    // puts the recording, at -24 LUFS, near -45 dBFS).
    const std::size_t window = static_cast<std::size_t>(server.rate() / 10);
    std::size_t cursor = 0;
    int loud = 0;
    double last = -240;
    const auto deadline = Clock::now() + 20s;
    while (loud < 10 && Clock::now() < deadline) {
        const std::vector<float> samples = recorder->samples(cursor);
        std::size_t used = 0;
        for (; used + window <= samples.size() && loud < 10; used += window) {
            last = rmsDb(samples, used, window);
            loud = last > -65.0 ? loud + 1 : 0;
        }
        cursor += used;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(loud, 10) << "no sound from the unpacked program; last level " << last << " dBFS";
    EXPECT_EQ(server.sinkInputs().size(), 1u);

    // The mixer, with the window class the desktop entry names.
    const std::optional<TopLevelWindow> mixer = session.windowOf(program.pid(), kMainCaption, 10s);
    ASSERT_TRUE(mixer) << "the mixer is not on the screen";
    const ProcessResult wmClass = Subprocess::run(
        {"xprop", "-display", session.displayName(), "-id", std::to_string(mixer->id), "WM_CLASS"});
    const std::string startupClass = desktopValue("StartupWMClass");
    ASSERT_FALSE(startupClass.empty()) << "the packaged entry has no StartupWMClass";
    EXPECT_NE(wmClass.output.find(", \"" + startupClass + "\""), std::string::npos)
        << "the window class is " << wmClass.output << "; the entry names " << startupClass;

    windows.sendCloseRequest(mixer->id);
    const std::optional<int> status = program.waitFor(15s);
    ASSERT_TRUE(status) << "the program did not end after its window's close request";
    EXPECT_EQ(*status, 0);
}

}  // namespace
}  // namespace lullabrook::test
