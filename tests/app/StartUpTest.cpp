// Start-up as one ordered trace: every call the program makes on the sound
// layer, each with a look at the windows at that moment, checked against the
// order in which the mixer must set itself up.

#include "tests/app/AppHarness.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

namespace lullabrook::test {
namespace {

const char* const kTitles[] = {"Light Waves", "Heavy Waves", "Light Rain", "Heavy Rain",
                               "Stream",      "Waterfall",   "Fire",       "Blizzard",
                               "Hurricane",   "White Noise", "Pink Noise", "Brown Noise"};
const char* const kFiles[] = {"Nature Waves Light.wav", "Nature Waves Heavy.wav", "Nature Rain Light.wav",
                              "Nature rain heavy.wav",  "Nature stream.wav",      "Nature Waterfall.wav",
                              "Nature fire.wav",        "Nature blizzard.wav",    "Nature Hurricane.wav",
                              "Noise White.wav",        "Noise Pink.wav",         "Noise Brown.wav"};

// What the windows look like at a call: the captions set so far, the focus,
// the bold and green titles, and whether the splash is up.
std::string snapshot(AppHarness& h) {
    int captioned = 0;
    while (captioned < kChannelCount && h.title(captioned).caption() != "soundtitle")
        ++captioned;
    return " | captioned " + std::to_string(captioned) + " focus " + std::to_string(h.focusedVolume()) +
           " bold " + h.boldTitles() + " green " + h.greenTitles() + (h.about().isVisible() ? " splash" : "");
}

std::vector<std::string> expectedTrace(const std::string& folder) {
    const std::string format = " flags 32994 22050/16/1/2/44100";
    // The mixer is on the screen in its design: no scroll bar has the
    // program's focus and every title is regular until the first row's
    // scroll bar takes the focus.
    std::vector<std::string> trace = {
        "device '' | captioned 0 focus -1 bold  green ",
        "count | captioned 0 focus -1 bold  green ",
        "cooperative window 1 | captioned 0 focus -1 bold  green ",
    };
    for (int i = 0; i < kChannelCount; ++i) {
        const std::string before = std::to_string(i);
        const std::string previousFocus = i == 0 ? "-1" : std::to_string(i - 1);
        const std::string previousBold = i == 0 ? "" : std::to_string(i - 1);
        trace.push_back("create " + folder + "/SoundFiles/" + kFiles[i] + format + " | captioned " + before +
                        " focus " + previousFocus + " bold " + previousBold + " green  splash");
        // The scroll bar's starting value runs the change handler: the focus
        // moves there first (title i bold), then the new buffer is stopped
        // and rewound.
        const std::string state = " | captioned " + std::to_string(i + 1) + " focus " + before + " bold " +
                                  before + " green  splash";
        trace.push_back("stop " + before + state);
        trace.push_back("rewind " + before + state);
    }
    trace.push_back("play 2 1 | captioned 12 focus 2 bold 2 green  splash");
    trace.push_back("volume 2 -1950 | captioned 12 focus 2 bold 2 green  splash");
    return trace;
}

TEST(StartUp, RunsInOrderAndEndsWithLightRainPlayingAndTheSplashInFront) {
    AppHarness h;
    std::vector<std::string> trace;

    // Every call on the sound layer is traced with the windows' state; and
    // before the first call the main window is on the screen in its design.
    bool designSeen = false;
    h.sound.onCall = [&](const std::string& line) {
        if (trace.empty()) {
            designSeen = h.main().isVisible() && !h.about().isLoaded();
            for (int i = 0; i < kChannelCount; ++i) {
                designSeen = designSeen && h.title(i).caption() == "soundtitle" &&
                             h.title(i).backColor() == SystemColor::ButtonFace && h.volume(i).value() == 0 &&
                             h.volume(i).max() == 0;
            }
        }
        trace.push_back(line + snapshot(h));
    };

    ASSERT_TRUE(h.startUp());
    EXPECT_TRUE(designSeen);
    EXPECT_EQ(trace, expectedTrace(LULLABROOK_APP_DIR));

    // End state: only Light Rain plays, at -19.5 dB; its title is green and
    // bold; the About window is shown in front with the focus.
    for (int i = 0; i < kChannelCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(h.title(i).caption(), std::string(" ") + kTitles[i]);
        EXPECT_EQ(h.volume(i).min(), -20);
        EXPECT_EQ(h.volume(i).max(), 0);
        EXPECT_EQ(h.volume(i).largeChange(), 2);
        EXPECT_EQ(h.volume(i).smallChange(), 1);
        EXPECT_EQ(h.volume(i).tabIndex(), i);
        EXPECT_EQ(h.volume(i).value(), i == 2 ? -13 : -20);
        EXPECT_EQ(h.sound.buffer(static_cast<std::size_t>(i)).playing, i == 2);
    }
    EXPECT_EQ(h.sound.buffer(2).volume, -1950);
    EXPECT_EQ(h.boldTitles(), "2");
    EXPECT_EQ(h.greenTitles(), "2");
    EXPECT_EQ(h.main().strips().titleColor(), SystemColor::ButtonFace);
    EXPECT_EQ(h.main().strips().activeColor(), 0x0090C090u);
    EXPECT_TRUE(h.about().isVisible());
    EXPECT_EQ(h.runtime->focusedControl(), &h.about().closeButton());
    EXPECT_EQ(h.about().versionLabel().caption(), "Version 0.9.13");
    EXPECT_EQ(h.about().productNameLabel().caption(), "Lullabrook");
    EXPECT_EQ(h.main().timerSplash().interval(), 5000);
    EXPECT_EQ(h.main().window()->windowTitle().toStdString(), "lullabrook.example");
    // A fixed-size mixer of 176 x 314 logical pixels below its menu bar.
    EXPECT_EQ(h.main().clientArea()->size(), QSize(176, 314));
    EXPECT_EQ(h.main().window()->minimumSize(), h.main().window()->maximumSize());
    EXPECT_EQ(h.about().clientArea()->size(), QSize(492, 283));
    EXPECT_TRUE(h.messageBox.shown.empty());
    EXPECT_FALSE(h.runtime->hasEnded());
}

}  // namespace
}  // namespace lullabrook::test
