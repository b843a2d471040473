// The built program in a GNOME session's compositor: a private headless
// Mutter (MutterSession) and a private sound server. The splash goes after
// its time and the mixer is the active window with the keyboard: Right,
// typed through Mutter's virtual keyboard, moves Light Rain's level.
//
// Mutter alone lists no windows to a client, so the test reads the
// program's own Wayland traffic (WAYLAND_DEBUG=client on its standard
// error) for the moment the splash's toplevel goes: a key typed before
// then would reach the splash, which closes on any key.

#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/MutterSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lullabrook::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr unsigned kKeysymRight = 0xff53;
constexpr double kRainAfterRightDb = -18.0;

// One mention of a toplevel in the program's Wayland traffic
// ("xdg_toplevel@17"), and what stands right before and after it.
struct Mention {
    const std::string* text;
    std::size_t begin;
    std::size_t end;
    std::string id;

    bool before(std::string_view words) const {
        return begin >= words.size() && text->compare(begin - words.size(), words.size(), words) == 0;
    }
    bool after(std::string_view words) const { return text->compare(end, words.size(), words) == 0; }
};

// Every mention of a toplevel in text, in order. Plain scanning: the traffic
// is a log of lines such as "-> xdg_toplevel@17.destroy()".
std::vector<Mention> mentions(const std::string& text) {
    static constexpr std::string_view kPrefix = "xdg_toplevel@";
    std::vector<Mention> found;
    for (std::size_t at = text.find(kPrefix); at != std::string::npos; at = text.find(kPrefix, at + 1)) {
        std::size_t end = at + kPrefix.size();
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (end > at + kPrefix.size())
            found.push_back({&text, at, end, text.substr(at, end - at)});
    }
    return found;
}

class MutterE2eTest : public E2eFixture {
protected:
    void SetUp() override {
        if (const std::string why = firstMissing({MutterSession::missingReason(), soundServerMissing()});
            !why.empty())
            GTEST_SKIP() << why;
        m_mutter = std::make_unique<MutterSession>();
        setUpHearing();
    }
    void TearDown() override {
        E2eFixture::TearDown();
        m_mutter.reset();
    }

    fs::path errorFile() const { return m_folder->path() / "stderr.txt"; }
    std::string traffic() const {
        std::ifstream in(errorFile());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The program's toplevels so far, and those it has destroyed.
    struct Toplevels {
        std::set<std::string> made;
        std::set<std::string> destroyed;
        std::string mixer;
    };
    Toplevels toplevels() const {
        Toplevels seen;
        const std::string text = traffic();
        for (const Mention& m : mentions(text)) {
            if (m.before("get_toplevel(new id "))
                seen.made.insert(m.id);
            if (m.after(".set_title(\"lullabrook.example\")"))
                seen.mixer = m.id;
            if (m.before("-> ") && m.after(".destroy()"))
                seen.destroyed.insert(m.id);
        }
        return seen;
    }

    // Whether, once the splash's toplevel was destroyed, the last configure
    // of toplevel has a state in its array (four bytes a state). The whole
    // traffic counts, not only what came after the destroy: Mutter moves the
    // activation as soon as the splash's surface is unmapped, which the
    // program does before it destroys the toplevel, so the activating
    // configure can come before the destroy. While the splash had the
    // keyboard the mixer's configures carried no state.
    bool activatedAfter(const std::string& toplevel, const std::string& splash) const {
        const std::string text = traffic();
        if (text.find("-> " + splash + ".destroy()") == std::string::npos)
            return false;
        // A configure reads "xdg_toplevel@N.configure(W, H, array[BYTES])".
        std::string last;
        for (const Mention& m : mentions(text)) {
            if (m.id != toplevel || !m.after(".configure("))
                continue;
            const std::size_t lineEnd = std::min(text.find('\n', m.end), text.size());
            const std::size_t array = text.find("array[", m.end);
            if (array == std::string::npos || array > lineEnd)
                continue;
            const std::size_t digits = array + std::string_view("array[").size();
            const std::size_t close = text.find(']', digits);
            if (close != std::string::npos && close < lineEnd)
                last = text.substr(digits, close - digits);
        }
        return !last.empty() && last != "0";
    }

    std::unique_ptr<MutterSession> m_mutter;
};

TEST_F(MutterE2eTest, AfterTheSplashTheMixerHasTheKeyboard) {
    startProgramWith(
        withVariables(m_mutter->programEnvironment(m_server->clientEnvironment(), m_folder->runtimeFolder()),
                      {"WAYLAND_DEBUG=client"}),
        errorFile().string());
    ASSERT_TRUE(m_listener->waitFor([](const Levels& l) { return onlyThese(l, {kLightRain}); }, 20s))
        << "Light Rain alone was not heard; last window: " << m_listener->last();
    // The mixer and the splash, then the splash's toplevel gone.
    ASSERT_TRUE(pollUntil(
        [&] {
            const Toplevels t = toplevels();
            return t.made.size() >= 2 && !t.mixer.empty();
        },
        10s))
        << "the program did not make the mixer and the splash";
    ASSERT_TRUE(pollUntil(
        [&] {
            const Toplevels t = toplevels();
            for (const std::string& id : t.made)
                if (id != t.mixer && t.destroyed.count(id))
                    return true;
            return false;
        },
        30s))
        << "the splash did not go";
    const Toplevels shown = toplevels();
    ASSERT_EQ(shown.destroyed.count(shown.mixer), 0u) << "the mixer went";
    std::string splash;
    for (const std::string& id : shown.made)
        if (id != shown.mixer && shown.destroyed.count(id))
            splash = id;
    // Mutter tells the mixer it is the active window (its caption drawn
    // active, its focused scroll bar with the focus frame): the last
    // configure of its toplevel carries a state, the only one a window of
    // this size can have, activated.
    EXPECT_TRUE(pollUntil([&] { return activatedAfter(shown.mixer, splash); }, 5s))
        << "the mixer is not the active window after the splash";

    m_listener->skipToNow();
    m_mutter->pressKey(kKeysymRight);
    EXPECT_TRUE(m_listener->waitFor(
        [](const Levels& l) {
            return std::abs(l[kLightRain] - kRainAfterRightDb) <= kLevelToleranceDb && l[3] < kSilentBelowDb;
        },
        10s))
        << "Right did not raise Light Rain to " << kRainAfterRightDb
        << " dB; last window: " << m_listener->last();
    EXPECT_TRUE(m_program->running());
}

}  // namespace
}  // namespace lullabrook::test
