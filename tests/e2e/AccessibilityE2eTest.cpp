// The built program as a screen reader meets it: a Wayland session (a
// private headless Weston) with its own session bus and AT-SPI bus, and a
// client that reads the program's accessibility tree and presses a title
// through its press action, as the screen reader user does. What the tree
// says is checked against what the sound server hears.

#include "tests/e2e/WaylandE2eFixture.h"
#include "tests/support/AccessibilityBus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

namespace lullabrook::test {
namespace {

using namespace std::chrono_literals;

constexpr int kWhiteNoise = 9;
const std::array<const char*, kChannels> kTitles = {
    "Light Waves", "Heavy Waves", "Light Rain", "Heavy Rain",  "Stream",     "Waterfall",
    "Fire",        "Blizzard",    "Hurricane",  "White Noise", "Pink Noise", "Brown Noise"};

// One object of the tree as the client prints it.
struct Node {
    std::string path, role, name, description, states, value;
    bool has(const std::string& state) const {
        return ("," + states + ",").find("," + state + ",") != std::string::npos;
    }
};

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        out.push_back(field);
    return out;
}

class AccessibilityE2eTest : public WaylandE2eFixture {
protected:
    void SetUp() override {
        if (!AccessibilityBus::installed())
            GTEST_SKIP()
                << "dbus-daemon, at-spi2-core or Python's AT-SPI bindings (gir1.2-atspi-2.0) are missing";
        WaylandE2eFixture::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            m_bus = std::make_unique<AccessibilityBus>();
    }

    std::vector<std::string> clientEnvironment() const {
        return withVariables(currentEnvironment(), {m_bus->sessionVariable(), "AT_SPI_BUS_ADDRESS="});
    }

    void startProgram() {
        startProgramWith(withVariables(programEnvironment(m_server->clientEnvironment()),
                                       {m_bus->sessionVariable(), "AT_SPI_BUS_ADDRESS="}));
    }

    ProcessResult client(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{LULLABROOK_ATSPI_CLIENT};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return Subprocess::run(argv, clientEnvironment(), 40s);
    }

    // The program's tree, keyed by role and name ("push button:Light Rain").
    std::map<std::string, Node> tree() {
        const ProcessResult result = client({"dump", std::to_string(m_program->pid())});
        EXPECT_EQ(result.exitStatus, 0) << "the client could not read the tree";
        std::map<std::string, Node> nodes;
        std::istringstream lines(result.output);
        std::string line;
        while (std::getline(lines, line)) {
            std::vector<std::string> f = fields(line);
            f.resize(6);
            const Node node{f[0], f[1], f[2], f[3], f[4], f[5]};
            nodes.emplace(node.role + ":" + node.name, node);
        }
        return nodes;
    }

    // Presses a title through its press action; returns the change events
    // the program sent, one line each ("type role name description").
    std::string press(const std::string& title) {
        const ProcessResult result = client({"press", std::to_string(m_program->pid()), title});
        EXPECT_EQ(result.exitStatus, 0) << "the client could not press " << title;
        return result.output;
    }

    std::unique_ptr<AccessibilityBus> m_bus;
};

// The tree of the running program: the windows, each channel's title and
// scroll bar with what they say, and White Noise switched on and off again
// through its title's press action, with the changes announced and heard.
TEST_F(AccessibilityE2eTest, TheTreeSaysWhatPlaysAndAPressSwitchesAChannel) {
    startProgram();
    ASSERT_TRUE(m_listener->waitFor([](const Levels& l) { return onlyThese(l, {kLightRain}); }, 20s))
        << "Light Rain alone was not heard; last window: " << m_listener->last();

    std::map<std::string, Node> nodes = tree();
    std::string all;
    for (const auto& [key, node] : nodes)
        all += "  " + node.path + " " + key + " [" + node.description + "] {" + node.states + "} " +
               node.value + "\n";
    SCOPED_TRACE("the tree:\n" + all);
    EXPECT_TRUE(nodes.count("frame:lullabrook.example")) << "no frame for the mixer";
    EXPECT_TRUE(nodes.count("dialog:About Lullabrook")) << "no dialog for the About window";
    for (const auto& [key, node] : nodes) {
        if (node.path.find('/') == std::string::npos) {
            EXPECT_TRUE(node.role == "frame" || node.role == "dialog") << "a window with the role " << key;
        } else {
            EXPECT_NE(node.role, "frame") << "a control that a screen reader calls a window: " << key;
        }
    }
    for (int i = 0; i < kChannels; ++i) {
        const std::string title = kTitles[static_cast<std::size_t>(i)];
        SCOPED_TRACE(title);
        const bool playing = i == kLightRain;
        const auto button = nodes.find("push button:" + title);
        ASSERT_NE(button, nodes.end()) << "no button for the title";
        EXPECT_EQ(button->second.description, playing ? "Playing" : "Off");
        EXPECT_FALSE(button->second.has("focusable")) << "a title can take the focus";
        const auto bar = nodes.find("scroll bar:Volume of " + title);
        ASSERT_NE(bar, nodes.end()) << "no scroll bar for the channel";
        EXPECT_EQ(bar->second.description, playing ? "-19.5 dB, playing" : "Off");
        EXPECT_EQ(bar->second.value, "") << "a number for a screen reader to read in place of the level";
    }

    // Once the splash has gone and the mixer has the keyboard, White Noise
    // on through its title: the program says so at once, and it is heard at
    // the default level beside Light Rain.
    ASSERT_TRUE(pollUntil(
        [&] {
            const std::vector<WaylandWindow> windows = m_compositor->windowsOf(m_program->pid());
            return windows.size() == 1 && windows[0].focused;
        },
        30s))
        << "the splash did not go, or the mixer did not get the keyboard";
    m_listener->skipToNow();
    const std::string on = press("White Noise");
    EXPECT_NE(on.find("accessible-description\tpush button\tWhite Noise\tPlaying"), std::string::npos) << on;
    EXPECT_NE(on.find("accessible-description\tscroll bar\tVolume of White Noise\t-19.5 dB, playing"),
              std::string::npos)
        << on;
    EXPECT_TRUE(m_listener->waitFor(
        [](const Levels& l) {
            return onlyThese(l, {kLightRain, kWhiteNoise});
        },
        10s))
        << "the press did not switch White Noise on; last window: " << m_listener->last();
    nodes = tree();
    EXPECT_EQ(nodes["push button:White Noise"].description, "Playing");
    EXPECT_EQ(nodes["scroll bar:Volume of White Noise"].description, "-19.5 dB, playing");
    EXPECT_TRUE(nodes["scroll bar:Volume of White Noise"].has("focused"))
        << "the keyboard focus did not move to White Noise's scroll bar, as after a click";

    // And off again.
    const std::string off = press("White Noise");
    EXPECT_NE(off.find("accessible-description\tpush button\tWhite Noise\tOff"), std::string::npos) << off;
    EXPECT_TRUE(m_listener->waitFor([](const Levels& l) { return onlyThese(l, {kLightRain}); }, 10s))
        << "the second press did not switch White Noise off; last window: " << m_listener->last();
    EXPECT_EQ(tree()["scroll bar:Volume of White Noise"].description, "Off");

    for (const WaylandWindow& window : m_compositor->windowsOf(m_program->pid()))
        if (window.title == "lullabrook.example")
            m_compositor->close(window);
    const std::optional<int> status = m_program->waitFor(15s);
    ASSERT_TRUE(status) << "the program did not end after its window's close request";
    EXPECT_EQ(*status, 0);
}

}  // namespace
}  // namespace lullabrook::test
