// The built program started where it cannot start, on a private X display
// with a window manager: no sound output, or a cursor file that is not a
// file. It shows the message over the mixer, writes the same message on
// standard error, and ends with a failure status once the user closes the
// message; never a crash, never a hang.

#include "tests/e2e/DesktopE2eFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace lullabrook::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class StartUpFailureE2eTest : public DesktopE2eFixture {
protected:
    // Each test starts the sound server it needs, or none.
    StartUpFailureE2eTest() : DesktopE2eFixture(Sound::Own) {}

    fs::path errorFile() const { return m_folder->path() / "stderr.txt"; }

    void startProgram(const std::vector<std::string>& soundEnvironment) {
        startProgramWith(withVariables(programEnvironment(currentEnvironment()), soundEnvironment),
                         errorFile().string());
    }

    // Waits for the message box on top of the program's other windows (the
    // mixer, and the splash once start-up has shown it), checks it, closes
    // it as a window manager does, and checks how the program ends.
    void expectMessageThenEnd(const std::string& message, std::size_t windowsUnderIt) {
        WindowProbe& windows = m_session->windows();
        std::vector<TopLevelWindow> shown;
        const auto boxOnTop = [&] {
            shown = windows.viewableWindowsOf(m_program->pid());
            return shown.size() == windowsUnderIt + 1 && shown.back().name == kAppTitle &&
                   windows.focusedTopLevel() == shown.back().id;
        };
        const auto deadline = Clock::now() + 30s;
        while (Clock::now() < deadline && m_program->running() && !boxOnTop())
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(m_program->running())
            << "the program ended with status " << m_program->waitFor(0ms).value_or(-1)
            << " before it showed a message; its standard error:\n"
            << readFile(errorFile());
        ASSERT_TRUE(boxOnTop()) << "no message box titled " << kAppTitle << " over the program's "
                                << windowsUnderIt << " windows; standard error:\n"
                                << readFile(errorFile());
        ASSERT_TRUE(std::any_of(shown.begin(), shown.end(), [](const auto& w) {
            return w.name == kMainCaption;
        })) << "the mixer is not on the screen under the message";
        const TopLevelWindow box = shown.back();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_started);
        std::cout << "the message was on the screen " << took.count() << " ms after the start\n";

        windows.sendCloseRequest(box.id);
        const std::optional<int> status = m_program->waitFor(15s);
        ASSERT_TRUE(status) << "the program did not end after its message was closed";
        EXPECT_EQ(*status, 1) << "a failure status below 128, not a signal";
        EXPECT_NE(readFile(errorFile()).find(message), std::string::npos) << "standard error:\n"
                                                                          << readFile(errorFile());
        EXPECT_TRUE(windows.viewableWindowsOf(m_program->pid()).empty());
    }
};

// The sound server answers but has no output device: a sound system with no
// device in it.
TEST_F(StartUpFailureE2eTest, AServerWithoutAnOutputEndsWithNoSoundSystem) {
    PulseServer::Options options;
    options.withSink = false;
    PulseServer server(options);
    startProgram({"PULSE_SERVER=" + server.serverAddress()});
    expectMessageThenEnd("Unable to Continue, no sound system.", 1);
}

// No sound server answers and the only sound driver allowed is the one that
// needs it: no sound system can be made at all. Standard error says why,
// after the fixed message.
TEST_F(StartUpFailureE2eTest, NoSoundServerEndsWithDirectSoundNotInstalled) {
    startProgram(
        {"PULSE_SERVER=unix:" + (m_folder->path() / "no-server").string(), "SDL_AUDIODRIVER=pulseaudio"});
    expectMessageThenEnd("Unable to Continue, Direct Sound not installed.", 1);
    const std::string errorOutput = readFile(errorFile());
    EXPECT_NE(errorOutput.find("Unable to Continue, Direct Sound not installed. (Sound output unavailable: "),
              std::string::npos)
        << errorOutput;
    EXPECT_NE(errorOutput.find("; no sound server answered: Connection refused)"), std::string::npos)
        << errorOutput;
}

// A cursor file that is no file to read: a FIFO, which would block its
// reader until someone writes to it, or a link to a device without end.
// Start-up reports it at once, naming the file and the cause.
TEST_F(StartUpFailureE2eTest, ACursorThatIsNotAFileIsReportedAtOnce) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* cause;
    };
    const Case cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file (a FIFO)"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "not a regular file (a device)"},
    };
    PulseServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path cursor = m_folder->path() / "h_point.cur";
        fs::remove(cursor);
        ASSERT_NO_FATAL_FAILURE(c.make(cursor));
        startProgram(server.clientEnvironment());
        // The mixer and the splash, which start-up shows before it loads
        // the recordings and the cursor.
        expectMessageThenEnd(std::string("h_point.cur': ") + c.cause, 2);
        m_program.reset();
    }
}

}  // namespace
}  // namespace lullabrook::test
