// The built program as a blind user meets it: the Orca screen reader on a
// private X session's accessibility bus, the keys typed and the titles
// clicked through the display, and what Orca would say read from its own
// debug log. Its speech goes to speech-dispatcher's dummy output.

#include "tests/e2e/DesktopE2eFixture.h"
#include "tests/support/AccessibilityBus.h"
#include "tests/support/OrcaScreenReader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iostream>

namespace lullabrook::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kHeavyRain = 3;
constexpr int kWhiteNoise = 9;

// Whether Orca said a number where the level's words belong: an utterance
// that is a number alone ("-19") or a scroll bar's role followed by one
// ("Volume of Heavy Rain scroll bar -20.").
bool saysANumber(const std::string& utterance) {
    const auto isNumber = [](const std::string& text) {
        std::size_t i = 0;
        if (i < text.size() && text[i] == '-')
            ++i;
        const std::size_t digits = i;
        while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
            ++i;
        return i > digits && (i == text.size() || text.substr(i) == "." || text.substr(i) == " ");
    };
    if (isNumber(utterance))
        return true;
    const std::size_t role = utterance.find("scroll bar ");
    return role != std::string::npos && isNumber(utterance.substr(role + 11));
}

class ScreenReaderE2eTest : public DesktopE2eFixture {
protected:
    void SetUp() override {
        if (!AccessibilityBus::installed())
            GTEST_SKIP()
                << "dbus-daemon, at-spi2-core or Python's AT-SPI bindings (gir1.2-atspi-2.0) are missing";
        if (!OrcaScreenReader::installed())
            GTEST_SKIP() << "orca or speech-dispatcher (with its dummy module) is missing";
        ASSERT_TRUE(fs::exists(fs::path(LULLABROOK_APP_DIR) / "h_point.cur"))
            << "the build's cursor file is missing: build the target lullabrook_assets";
        DesktopE2eFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_bus = std::make_unique<AccessibilityBus>();
        m_orca = std::make_unique<OrcaScreenReader>(m_session->displayName(), m_bus->sessionVariable());
    }

    void TearDown() override {
        DesktopE2eFixture::TearDown();
        m_orca.reset();
        m_bus.reset();
    }

    // Waits for an utterance, after the ones Orca had said when `mark` was
    // taken, that holds every one of words; what Orca said meanwhile is in
    // the failure message.
    void expectSaid(const std::vector<std::string>& words, const char* after) {
        const int at = m_orca->waitForSpeech(m_mark, words, 10s);
        std::string said;
        const std::vector<std::string> lines = m_orca->spoken();
        for (std::size_t i = m_mark; i < lines.size(); ++i)
            said += "\n  \"" + lines[i] + "\"";
        std::string wanted;
        for (const std::string& word : words)
            wanted += " \"" + word + "\"";
        EXPECT_GE(at, 0) << after << ", Orca did not say" << wanted << "; it said:" << said;
        if (at >= 0)
            m_mark = static_cast<std::size_t>(at) + 1;
    }

    // A real pointer click in the middle of title `channel`.
    void clickTitle(const TopLevelWindow& main, int channel) {
        const int menuBarHeight = main.height - kClientHeight;
        m_session->click(main.id, 48, menuBarHeight + 24 * (channel + 1) + 12);
    }

    std::unique_ptr<AccessibilityBus> m_bus;
    std::unique_ptr<OrcaScreenReader> m_orca;
    std::size_t m_mark = 0;
};

// Tab speaks the channel's name and its level in words, each step of the
// arrow keys the new level in words, and a click on a title that the sound
// now plays or is off; Orca never reads the scroll bar's bare number.
TEST_F(ScreenReaderE2eTest, OrcaSpeaksTheLevelsInWordsAndWhetherASoundPlays) {
    startProgramWith(withVariables(programEnvironment(m_server->clientEnvironment()),
                                   {m_bus->sessionVariable(), "AT_SPI_BUS_ADDRESS="}));
    std::optional<TopLevelWindow> mixer = m_session->windowOf(m_program->pid(), kMainCaption, 20s);
    ASSERT_TRUE(mixer) << "the mixer did not come up";
    // Once the splash has gone, the mixer has the keyboard: Light Rain's
    // scroll bar, which plays.
    ASSERT_TRUE(pollUntil([&] { return m_windows->viewableWindowsOf(m_program->pid()).size() == 1; }, 20s))
        << "the splash did not go";
    ASSERT_TRUE(m_session->waitForFocus(mixer->id, 5s)) << "the mixer did not get the keyboard";
    expectSaid({"Volume of Light Rain"}, "when the mixer got the keyboard");
    const std::size_t start = m_mark - 1;

    m_session->typeKeys({"Tab"});
    expectSaid({"Volume of Heavy Rain"}, "on Tab to Heavy Rain");
    expectSaid({"Off"}, "on Tab to Heavy Rain");
    m_session->typeKeys({"Right"});
    expectSaid({"-28.5 dB", "playing"}, "on Right");
    m_session->typeKeys({"Right"});
    expectSaid({"-27 dB", "playing"}, "on the second Right");
    // Heavy Rain's own title, with its scroll bar focused: off.
    clickTitle(*mixer, kHeavyRain);
    expectSaid({"Off"}, "on a click on Heavy Rain's title");
    // White Noise's title: the focus moves to its scroll bar, and it plays.
    clickTitle(*mixer, kWhiteNoise);
    expectSaid({"Volume of White Noise"}, "on a click on White Noise's title");
    expectSaid({"-19.5 dB", "playing"}, "on a click on White Noise's title");
    // And on to Pink Noise, so that all that was said about White Noise is
    // in the transcript.
    m_session->typeKeys({"Tab"});
    expectSaid({"Volume of Pink Noise"}, "on Tab to Pink Noise");

    const std::vector<std::string> lines = m_orca->spoken();
    for (std::size_t i = start; i < m_mark && i < lines.size(); ++i)
        EXPECT_FALSE(saysANumber(lines[i])) << "Orca read a number: \"" << lines[i] << "\"";
    std::string transcript;
    for (std::size_t i = start; i < lines.size(); ++i)
        transcript += "  \"" + lines[i] + "\"\n";
    RecordProperty("spoken", transcript);
    std::cout << "What Orca said:\n" << transcript;
}

}  // namespace
}  // namespace lullabrook::test
