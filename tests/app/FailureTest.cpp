// What the user sees when start-up cannot go on: no sound output, a missing
// recording, a missing cursor file. Each ends the program with a message and
// leaves the windows as they were at that moment.

#include "tests/app/AppHarness.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <string>

namespace lullabrook::test {
namespace {

int setUpRows(AppHarness& h) {
    int rows = 0;
    while (rows < kChannelCount && h.title(rows).caption() != "soundtitle")
        ++rows;
    return rows;
}

// The box shows the fixed message; standard error adds the sound layer's
// cause (the fake's device creation fails with "No sound output can be
// served").
TEST(StartUpFailure, NoSoundOutputOrNoDeviceEndsBeforeTheSplash) {
    struct Case {
        bool failCreation;
        std::int32_t devices;
        const char* message;
        const char* errorLine;  // on standard error
    };
    constexpr const char* kNotInstalled =
        "Unable to Continue, Direct Sound not installed. (No sound output can be served)\n";
    for (const Case c : {Case{true, 1, "Unable to Continue, Direct Sound not installed.", kNotInstalled},
                         Case{true, 0, "Unable to Continue, Direct Sound not installed.", kNotInstalled},
                         Case{false, 0, "Unable to Continue, no sound system.",
                              "Unable to Continue, no sound system.\n"}}) {
        SCOPED_TRACE(c.message);
        AppHarness h;
        h.sound.failDeviceCreation = c.failCreation;
        h.sound.devices = c.devices;
        // Behind the message: the mixer alone, still in its design.
        bool mixerAloneInDesign = false;
        h.messageBox.onShow = [&] {
            mixerAloneInDesign = h.main().isVisible() && !h.about().isLoaded() && setUpRows(h) == 0;
        };
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(h.startUp());
        // Qt's platform plugin may write lines of its own there too.
        const std::string errorOutput = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(errorOutput.find(c.errorLine), std::string::npos) << errorOutput;
        EXPECT_TRUE(mixerAloneInDesign);
        ASSERT_EQ(h.messageBox.shown.size(), 1u);
        EXPECT_EQ(h.messageBox.shown[0].prompt, c.message);
        EXPECT_EQ(h.messageBox.shown[0].style, 0);
        EXPECT_EQ(h.messageBox.shown[0].title, "Lullabrook");
        EXPECT_EQ(h.programEnd.statuses, std::vector<int>{1});
        EXPECT_TRUE(h.sound.buffers().empty());
        // The end of the program closes every window.
        EXPECT_FALSE(h.main().isVisible());
    }
}

TEST(StartUpFailure, AMissingRecordingEndsWithAReportNamingTheFile) {
    AppHarness h;
    h.sound.missingFiles = {"Nature stream.wav"};
    // Behind the report: channels 0 to 3 set up, 4 to 11 still in their
    // design, the splash up.
    int rowsBehindReport = -1;
    bool splashBehindReport = false;
    std::int16_t valueBehindReport = -1;
    h.messageBox.onShow = [&] {
        rowsBehindReport = setUpRows(h);
        splashBehindReport = h.about().isVisible();
        valueBehindReport = h.volume(4).value();
    };
    EXPECT_FALSE(h.startUp());
    ASSERT_EQ(h.messageBox.shown.size(), 1u);
    const std::string path = std::string(LULLABROOK_APP_DIR) + "/SoundFiles/Nature stream.wav";
    EXPECT_EQ(h.messageBox.shown[0].prompt, "Run-time error '53':\n\nFile not found: " + path);
    EXPECT_EQ(h.messageBox.shown[0].style, 16);
    EXPECT_EQ(h.messageBox.shown[0].title, "Lullabrook");
    EXPECT_EQ(h.programEnd.statuses, std::vector<int>{1});
    EXPECT_EQ(rowsBehindReport, 4);
    EXPECT_EQ(valueBehindReport, 0);
    EXPECT_TRUE(splashBehindReport);
    // Nothing has sounded.
    for (const auto& buffer : h.sound.buffers())
        EXPECT_EQ(buffer->starts, 0);
}

// Start-up that stops before its first row leaves every title as designed,
// regular: nothing has highlighted a channel yet, and no scroll bar has the
// program's focus.
TEST(StartUpFailure, BeforeTheFirstRowEveryTitleIsRegularAtTheReport) {
    struct Case {
        const char* name;
        std::function<void(AppHarness&)> arrange;
    };
    const Case cases[] = {
        {"no sound output", [](AppHarness& h) { h.sound.failDeviceCreation = true; }},
        {"no sound device", [](AppHarness& h) { h.sound.devices = 0; }},
        {"first recording missing", [](AppHarness& h) { h.sound.missingFiles = {"Nature Waves Light.wav"}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        c.arrange(h);
        std::string behindReport = "no report";
        h.messageBox.onShow = [&] {
            behindReport = "bold '" + h.boldTitles() + "' focus " + std::to_string(h.focusedVolume());
        };
        EXPECT_FALSE(h.startUp());
        EXPECT_EQ(behindReport, "bold '' focus -1");
    }
}

TEST(StartUpFailure, AMissingCursorFileEndsInTheFirstChannelsSetUp) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    AppHarness h(folder.path().toStdString());
    EXPECT_FALSE(h.startUp());
    ASSERT_EQ(h.messageBox.shown.size(), 1u);
    const std::string& report = h.messageBox.shown[0].prompt;
    EXPECT_EQ(report.rfind("Run-time error '53':", 0), 0u) << report;
    EXPECT_NE(report.find(folder.path().toStdString() + "/h_point.cur"), std::string::npos) << report;
    EXPECT_EQ(h.programEnd.statuses, std::vector<int>{1});
    // Channel 0's buffer and caption were made; its scroll bar was not.
    EXPECT_EQ(h.sound.buffers().size(), 1u);
    EXPECT_EQ(h.title(0).caption(), " Light Waves");
    EXPECT_EQ(h.volume(0).value(), 0);
    EXPECT_EQ(h.volume(0).max(), 0);
}

}  // namespace
}  // namespace lullabrook::test
