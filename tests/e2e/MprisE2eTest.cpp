// The desktop's media controls, as GNOME's, KDE's and the media keys drive
// the program: over a private session bus, with playerctl (Debian's
// package) and dbus-send, against the built program on a private X display
// with a window manager and a private sound server. What the controls do is
// heard on the sink's monitor and seen in the titles' colours on the screen;
// what the program tells the bus is read by a playerctl that follows its
// signals, so that every change it shows was signalled.
//
// The recordings are pure tones, one frequency per channel, so the recorded
// output tells exactly which channels sound and at what level.

#include "tests/e2e/DesktopE2eFixture.h"
#include "tests/support/SessionBus.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace lullabrook::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kFire = 6;
constexpr int kWhiteNoise = 9;
// The titles' colour while their channel plays, as the screen shows it.

// The lines a process writes to its standard output, read as they come.
class LineReader {
public:
    explicit LineReader(int fd) : m_fd(fd) {}

    // Waits until a line equal to `expected` arrives, after those read so
    // far; false at the deadline. Every line read is kept for the message.
    bool waitForLine(const std::string& expected, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            for (std::size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
                const std::string line = m_pending.substr(0, end);
                m_pending.erase(0, end + 1);
                m_seen += line + "\n";
                if (line == expected)
                    return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= 0ms)
                return false;
            pollfd wanted{m_fd, POLLIN, 0};
            if (::poll(&wanted, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[512];
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            m_pending.append(buffer, static_cast<std::size_t>(got));
        }
    }
    const std::string& seen() const { return m_seen; }

private:
    int m_fd;
    std::string m_pending;
    std::string m_seen;
};

class MprisE2eTest : public DesktopE2eFixture {
protected:
    void SetUp() override {
        if (!SessionBus::installed() || !Subprocess::onPath("playerctl"))
            GTEST_SKIP() << "dbus-daemon, dbus-send or playerctl is not installed";
        DesktopE2eFixture::SetUp();
        if (IsSkipped())
            return;
        m_bus = std::make_unique<SessionBus>();
    }
    void TearDown() override {
        if (m_follower)
            m_follower->stop();
        DesktopE2eFixture::TearDown();
    }

    std::vector<std::string> clientEnvironment() const {
        return withVariables(currentEnvironment(), {m_bus->sessionVariable()});
    }
    fs::path errorFile() const { return m_folder->path() / "stderr.txt"; }
    std::string errorOutput() const {
        std::ifstream in(errorFile());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The program with the folder's stand-in for the web-site opener first
    // on its PATH.
    void startProgram(const std::string& sessionVariable) {
        const char* path = std::getenv("PATH");
        startProgramWith(withVariables(programEnvironment(m_server->clientEnvironment()),
                                       {sessionVariable,
                                        "PATH=" + m_folder->tools() + ":" + (path ? path : "/usr/bin:/bin")}),
                         errorFile().string());
    }

    ProcessResult playerctl(const std::string& command) const {
        return Subprocess::run({"playerctl", "--player=lullabrook", command}, clientEnvironment(), 10s);
    }
    // A method of the root interface, called as a desktop's shell calls it.
    ProcessResult callRoot(const std::string& method) const {
        return Subprocess::run(
            {"dbus-send", "--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.lullabrook",
             "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2." + method},
            clientEnvironment(), 10s);
    }
    bool waitForStatus(const std::string& status, std::chrono::milliseconds timeout) const {
        return pollUntil([&] { return playerctl("status").output == status + "\n"; }, timeout);
    }

    // From now on a playerctl prints the status and title each time the
    // program signals a change of them, one line "Status|Title".
    void followSignals() {
        m_follower = std::make_unique<Subprocess>(Subprocess::Options{
            {"playerctl", "--player=lullabrook", "--follow", "metadata", "--format", "{{status}}|{{title}}"},
            clientEnvironment(),
            true,
            true});
        m_signals = std::make_unique<LineReader>(m_follower->outputFd());
    }
    bool signalled(const std::string& line) { return m_signals->waitForLine(line, 10s); }


    // Moves a window as a user would drag it (xdotool, through the window
    // manager) and waits until the display has it there.
    void moveWindow(unsigned long window, int x, int y) {
        const ProcessResult moved = Subprocess::run(
            {"xdotool", "windowmove", "--sync", std::to_string(window), std::to_string(x), std::to_string(y)},
            withVariables(currentEnvironment(), {"DISPLAY=" + m_session->displayName()}));
        ASSERT_EQ(moved.exitStatus, 0) << "xdotool windowmove failed";
    }

    void clickTitle(const TopLevelWindow& mixer, int channel) {
        const int menuBarHeight = mixer.height - kClientHeight;
        m_session->click(mixer.id, 48, menuBarHeight + 24 * (channel + 1) + 12);
    }

    // Starts the program on the private bus, closes the splash with a key
    // and waits until the mixer has the keyboard, Light Rain sounds and the
    // program's player is on the bus.
    void startToTheMixer(TopLevelWindow& mixer) {
        startProgram(m_bus->sessionVariable());
        ASSERT_TRUE(m_listener->waitFor([](const Levels& l) { return onlyThese(l, {kLightRain}); }, 20s))
            << "Light Rain was not heard; last window: " << m_listener->last();
        ASSERT_NO_FATAL_FAILURE(passTheSplash(mixer));
        ASSERT_TRUE(waitForStatus("Playing", 10s))
            << "playerctl does not see the program playing: " << playerctl("status").output
            << "; standard error:\n"
            << errorOutput();
    }

    std::unique_ptr<SessionBus> m_bus;
    std::unique_ptr<Subprocess> m_follower;
    std::unique_ptr<LineReader> m_signals;
};

// Channel levels in dB relative to the tones, each within the tolerance of
// its expected value; the other channels silent.
bool levelsAre(const Levels& levels, const std::vector<std::pair<int, double>>& expected) {
    for (int i = 0; i < kChannels; ++i) {
        const auto it =
            std::find_if(expected.begin(), expected.end(), [i](const auto& e) { return e.first == i; });
        const double db = levels[static_cast<std::size_t>(i)];
        if (it != expected.end() ? std::abs(db - it->second) > kLevelToleranceDb : db > kSilentBelowDb)
            return false;
    }
    return true;
}

// Play-pause pauses and resumes the mix as the user made it, level for
// level, in the sound and on the screen; what the user does in the mixer
// is signalled at once, and a change while paused forgets the paused mix.
TEST_F(MprisE2eTest, PlayPausePausesAndResumesTheMixAndTheStatusFollowsTheMixer) {
    TopLevelWindow mixer;
    ASSERT_NO_FATAL_FAILURE(startToTheMixer(mixer));
    followSignals();
    ASSERT_TRUE(signalled("Playing|Light Rain")) << "playerctl printed:\n" << m_signals->seen();

    // White Noise on by its title, two steps above the default level with
    // the keys (its scroll bar has the focus after the click): -16.5 dB.
    const std::vector<std::pair<int, double>> mix = {{kLightRain, kDefaultLevelDb},
                                                     {kWhiteNoise, kDefaultLevelDb + 3.0}};
    ASSERT_NO_FATAL_FAILURE(clickTitle(mixer, kWhiteNoise));
    ASSERT_TRUE(signalled("Playing|Light Rain, White Noise")) << "playerctl printed:\n" << m_signals->seen();
    m_session->typeKeys({"Right", "Right"});
    m_listener->skipToNow();
    ASSERT_TRUE(m_listener->waitFor([&](const Levels& l) { return levelsAre(l, mix); }, 10s))
        << "Light Rain and White Noise 3 dB above it were not heard; last window: " << m_listener->last();
    EXPECT_TRUE(titlesShow(mixer, {kLightRain, kWhiteNoise}));

    // Paused from the desktop: silence, no title active.
    ASSERT_EQ(playerctl("play-pause").exitStatus, 0);
    EXPECT_TRUE(signalled("Paused|Light Rain, White Noise")) << "playerctl printed:\n" << m_signals->seen();
    m_listener->skipToNow();
    EXPECT_TRUE(m_listener->waitFor([](const Levels& l) { return onlyThese(l, {}); }, 10s))
        << "the pause did not silence the mix; last window: " << m_listener->last();
    EXPECT_TRUE(titlesShow(mixer, {}));

    // Resumed: the same channels at the same levels.
    ASSERT_EQ(playerctl("play-pause").exitStatus, 0);
    EXPECT_TRUE(signalled("Playing|Light Rain, White Noise")) << "playerctl printed:\n" << m_signals->seen();
    m_listener->skipToNow();
    EXPECT_TRUE(m_listener->waitFor([&](const Levels& l) { return levelsAre(l, mix); }, 10s))
        << "the mix did not come back at its levels; last window: " << m_listener->last();
    EXPECT_TRUE(titlesShow(mixer, {kLightRain, kWhiteNoise}));

    // Paused again, then the user switches Fire on and off in the mixer:
    // the paused mix is forgotten, and a play starts Light Rain alone, as
    // start-up does.
    ASSERT_EQ(playerctl("pause").exitStatus, 0);
    EXPECT_TRUE(signalled("Paused|Light Rain, White Noise")) << "playerctl printed:\n" << m_signals->seen();
    ASSERT_NO_FATAL_FAILURE(clickTitle(mixer, kFire));
    EXPECT_TRUE(signalled("Playing|Fire")) << "playerctl printed:\n" << m_signals->seen();
    ASSERT_NO_FATAL_FAILURE(clickTitle(mixer, kFire));
    EXPECT_TRUE(signalled("Stopped|Light Rain")) << "playerctl printed:\n" << m_signals->seen();
    ASSERT_EQ(playerctl("play").exitStatus, 0);
    EXPECT_TRUE(signalled("Playing|Light Rain")) << "playerctl printed:\n" << m_signals->seen();
    m_listener->skipToNow();
    EXPECT_TRUE(m_listener->waitFor([](const Levels& l) { return onlyThese(l, {kLightRain}); }, 10s))
        << "play after the forgotten pause did not start Light Rain alone; last window: "
        << m_listener->last();
    EXPECT_TRUE(titlesShow(mixer, {kLightRain}));

    // Stop: a pause that forgets.
    ASSERT_EQ(playerctl("stop").exitStatus, 0);
    EXPECT_TRUE(signalled("Stopped|Light Rain")) << "playerctl printed:\n" << m_signals->seen();
    m_listener->skipToNow();
    EXPECT_TRUE(m_listener->waitFor([](const Levels& l) { return onlyThese(l, {}); }, 10s))
        << "stop did not silence the mix; last window: " << m_listener->last();
    EXPECT_TRUE(titlesShow(mixer, {}));

    // What the program says of itself.
    const ProcessResult identity =
        Subprocess::run({"dbus-send", "--session", "--print-reply",
                         "--dest=org.mpris.MediaPlayer2.lullabrook", "/org/mpris/MediaPlayer2",
                         "org.freedesktop.DBus.Properties.GetAll", "string:org.mpris.MediaPlayer2"},
                        clientEnvironment(), 10s);
    EXPECT_NE(identity.output.find("string \"Lullabrook\""), std::string::npos) << identity.output;
    EXPECT_NE(identity.output.find("string \"example.lullabrook.Lullabrook\""), std::string::npos)
        << identity.output;
    EXPECT_TRUE(m_program->running());
}

// Raise brings the mixer in front of the Instructions window with the
// keyboard, as a second start does; Quit ends the program as File > Exit
// does.
TEST_F(MprisE2eTest, RaiseBringsTheMixerForwardAndQuitEndsTheProgram) {
    TopLevelWindow mixer;
    ASSERT_NO_FATAL_FAILURE(startToTheMixer(mixer));
    // Help > Instructions: a window of its own in front of the mixer, with
    // the focus, which stays until it is closed.
    m_session->typeKeys({"alt+h", "i"});
    const auto inFront = [&](bool mixerInFront) {
        const std::vector<TopLevelWindow> shown = m_windows->viewableWindowsOf(m_program->pid());
        return shown.size() == 2 && (shown.back().id == mixer.id) == mixerInFront &&
               m_windows->focusedTopLevel() == shown.back().id;
    };
    ASSERT_TRUE(pollUntil([&] { return inFront(false); }, 10s))
        << "the Instructions window is not in front of the mixer with the focus";

    const ProcessResult raise = callRoot("Raise");
    ASSERT_EQ(raise.exitStatus, 0) << raise.output;
    EXPECT_TRUE(pollUntil([&] { return inFront(true); }, 5s))
        << "Raise did not bring the mixer in front with the focus";

    const ProcessResult quit = callRoot("Quit");
    ASSERT_EQ(quit.exitStatus, 0) << quit.output;
    const std::optional<int> status = m_program->waitFor(15s);
    ASSERT_TRUE(status) << "Quit did not end the program";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(m_server->waitForSinkInputs(0, 5s)) << "an output stream outlived the program";
    EXPECT_EQ(errorOutput(), "");
}

// A call that comes while a handler of the program runs (its message box
// is up, in the handler's own event loop) waits until that handler has
// returned, as a timer's tick does: the bus never cuts into a handler.
TEST_F(MprisE2eTest, APauseWhileAMessageIsUpWaitsUntilTheMessageIsClosed) {
    m_folder->setOpenerStatus(3);
    TopLevelWindow mixer;
    ASSERT_NO_FATAL_FAILURE(startToTheMixer(mixer));
    // The mixer to the left edge of the screen, Help > Instructions to the
    // right edge (the display is 1024 pixels wide), then its visit button: the opener fails and the program says
    // so in a message box in the middle of the screen. Nothing covers the
    // mixer's titles.
    ASSERT_NO_FATAL_FAILURE(moveWindow(mixer.id, 0, 300));
    m_session->typeKeys({"alt+h", "i"});
    std::optional<TopLevelWindow> instructions;
    ASSERT_TRUE(pollUntil(
        [&] {
            for (const TopLevelWindow& w : m_windows->viewableWindowsOf(m_program->pid()))
                if (w.id != mixer.id && m_windows->focusedTopLevel() == w.id)
                    instructions = w;
            return instructions.has_value();
        },
        10s))
        << "the Instructions window did not come up with the focus";
    ASSERT_NO_FATAL_FAILURE(moveWindow(instructions->id, 1024 - instructions->width, 0));
    m_session->typeKeys({"Tab", "space"});
    const std::optional<TopLevelWindow> box = m_session->windowOf(m_program->pid(), "Error", 10s);
    ASSERT_TRUE(box) << "no message box after the opener failed";
    const std::vector<TopLevelWindow> shown = m_windows->viewableWindowsOf(m_program->pid());
    const auto moved =
        std::find_if(shown.begin(), shown.end(), [&](const auto& w) { return w.id == mixer.id; });
    ASSERT_NE(moved, shown.end());
    for (const TopLevelWindow& other : shown) {
        ASSERT_TRUE(other.id == mixer.id || other.x >= moved->x + moved->width)
            << other.name << " at x " << other.x << " covers the mixer's titles";
    }
    ASSERT_TRUE(titlesShow(mixer, {kLightRain}));

    // The call is answered, and Light Rain goes on, its title green, while
    // the message is up.
    followSignals();
    ASSERT_TRUE(signalled("Playing|Light Rain")) << "playerctl printed:\n" << m_signals->seen();
    ASSERT_EQ(playerctl("pause").exitStatus, 0);
    m_listener->skipToNow();
    EXPECT_TRUE(m_listener->waitFor([](const Levels& l) { return onlyThese(l, {kLightRain}); }, 10s, 10))
        << "the mix did not go on while the message was up; last window: " << m_listener->last();
    EXPECT_TRUE(titlesShow(mixer, {kLightRain})) << "the pause cut into the handler of the message";
    EXPECT_EQ(playerctl("status").output, "Playing\n");

    // Once the message is closed, the pause.
    ASSERT_TRUE(m_session->waitForFocus(box->id, 5s)) << "the message box does not have the focus";
    m_session->typeKeys({"Return"});
    EXPECT_TRUE(signalled("Paused|Light Rain")) << "playerctl printed:\n" << m_signals->seen();
    m_listener->skipToNow();
    EXPECT_TRUE(m_listener->waitFor([](const Levels& l) { return onlyThese(l, {}); }, 10s))
        << "the pause was not carried out once the message was closed; last window: " << m_listener->last();
    EXPECT_TRUE(titlesShow(mixer, {}));
    EXPECT_TRUE(m_program->running());
}

// Without a session bus the program plays as ever and says once why the
// media controls cannot reach it.
TEST_F(MprisE2eTest, WithoutASessionBusTheProgramPlaysAndSaysSoInOneLine) {
    startProgram("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (m_folder->path() / "no-bus").string());
    ASSERT_TRUE(m_listener->waitFor([](const Levels& l) { return onlyThese(l, {kLightRain}); }, 20s))
        << "Light Rain was not heard; last window: " << m_listener->last();
    const std::optional<TopLevelWindow> mixer = m_session->windowOf(m_program->pid(), kMainCaption, 10s);
    ASSERT_TRUE(mixer) << "the mixer is not on the screen";
    ASSERT_TRUE(pollUntil([&] { return errorOutput().find('\n') != std::string::npos; }, 10s))
        << "nothing on standard error";
    m_windows->sendCloseRequest(mixer->id);
    const std::optional<int> status = m_program->waitFor(15s);
    ASSERT_TRUE(status) << "the program did not end after its window's close request";
    EXPECT_EQ(*status, 0);
    const std::string error = errorOutput();
    EXPECT_NE(error.find("no session bus"), std::string::npos) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

}  // namespace
}  // namespace lullabrook::test
