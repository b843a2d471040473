// The built program started where it cannot make sound, on a private X
// display: it shows the start-up check's message over the mixer, writes the
// same message on standard error, and ends with a failure status once the
// user closes the message, never with a crash.

#include "PulseServer.h"
#include "Subprocess.h"
#include "VirtualDisplay.h"
#include "WindowProbe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace lullabrook::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kMainCaption = "lullabrook.example";
constexpr const char* kAppTitle = "Lullabrook";

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SoundFailureE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!VirtualDisplay::installed())
            GTEST_SKIP() << "Xvfb is not installed";
        if (!PulseServer::installed())
            GTEST_SKIP() << "pulseaudio, pactl or parec is not installed";
        std::string pattern = (fs::temp_directory_path() / "lullabrook-nosound-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        fs::create_directories(m_folder / "runtime");
        fs::permissions(m_folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        // The program alone: it ends before it looks for its recordings.
        fs::copy_file(LULLABROOK_PROGRAM, m_folder / "lullabrook");
        m_display = std::make_unique<VirtualDisplay>();
        m_windows = std::make_unique<WindowProbe>(m_display->name());
    }
    void TearDown() override {
        if (m_program)
            m_program->stop();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    void startProgram(const std::vector<std::string>& soundEnvironment) {
        std::vector<std::string> env =
            withVariables(currentEnvironment(), {"DISPLAY=" + m_display->name(), "QT_QPA_PLATFORM=xcb",
                                                 "XDG_RUNTIME_DIR=" + (m_folder / "runtime").string()});
        env = withVariables(env, soundEnvironment);
        m_program = std::make_unique<Subprocess>(Subprocess::Options{
            {(m_folder / "lullabrook").string()}, env, false, false, (m_folder / "stderr.txt").string()});
    }

    // Waits for the message box over the mixer, checks it, closes it as a
    // window manager does, and checks how the program ends.
    void expectMessageThenEnd(const std::string& message) {
        std::vector<TopLevelWindow> windows;
        const auto deadline = Clock::now() + 30s;
        while (Clock::now() < deadline && m_program->running()) {
            windows = m_windows->viewableWindowsOf(m_program->pid());
            if (windows.size() == 2)
                break;
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_TRUE(m_program->running())
            << "the program ended with status " << m_program->waitFor(0ms).value_or(-1)
            << " before it showed a message; its standard error:\n"
            << readFile(m_folder / "stderr.txt");
        ASSERT_EQ(windows.size(), 2u) << "expected the mixer and a message box";
        const TopLevelWindow& box = windows[0].name == kMainCaption ? windows[1] : windows[0];
        const TopLevelWindow& mixer = windows[0].name == kMainCaption ? windows[0] : windows[1];
        EXPECT_EQ(mixer.name, kMainCaption);
        EXPECT_EQ(box.name, kAppTitle) << "the message box has no title of its own";

        m_windows->sendCloseRequest(box.id);
        const std::optional<int> status = m_program->waitFor(15s);
        ASSERT_TRUE(status) << "the program did not end after its message was closed";
        EXPECT_EQ(*status, 1) << "a failure status below 128, not a signal";
        EXPECT_NE(readFile(m_folder / "stderr.txt").find(message), std::string::npos)
            << "standard error:\n"
            << readFile(m_folder / "stderr.txt");
        EXPECT_TRUE(m_windows->viewableWindowsOf(m_program->pid()).empty());
    }

    fs::path m_folder;
    std::unique_ptr<VirtualDisplay> m_display;
    std::unique_ptr<WindowProbe> m_windows;
    std::unique_ptr<Subprocess> m_program;
};

// The sound server answers but has no output device: a sound system with no
// device in it.
TEST_F(SoundFailureE2eTest, aServerWithoutAnOutputEndsWithNoSoundSystem) {
    PulseServer::Options options;
    options.withSink = false;
    PulseServer server(options);
    startProgram({"PULSE_SERVER=" + server.serverAddress()});
    expectMessageThenEnd("Unable to Continue, no sound system.");
}

// No sound server answers and the only sound driver allowed is the one that
// needs it: no sound system can be made at all.
TEST_F(SoundFailureE2eTest, noSoundServerEndsWithDirectSoundNotInstalled) {
    startProgram(
        {"PULSE_SERVER=unix:" + (m_folder / "runtime" / "no-server").string(), "SDL_AUDIODRIVER=pulseaudio"});
    expectMessageThenEnd("Unable to Continue, Direct Sound not installed.");
}

}  // namespace
}  // namespace lullabrook::testing
