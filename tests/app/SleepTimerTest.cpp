// The sleep timer inside the program, with the sound layer's fake: the fade
// steps every playing channel's volume down through the buffers, one commit
// a step, while the scroll bars keep their levels and the focus stays where
// it was; the pause at its end is the media controls' pause, and a key on a
// scroll bar during the fade cancels the timer and sets the levels back.

#include "app/RemoteControl.h"
#include "tests/app/AppHarness.h"
#include "tests/support/KeyInput.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace lullabrook::test {
namespace {

using namespace std::chrono_literals;

// The volumes the fake was given, channel by channel, in order.
std::map<int, std::vector<int>> volumesOf(const std::vector<std::string>& calls) {
    std::map<int, std::vector<int>> volumes;
    for (const std::string& call : calls) {
        int channel = 0;
        int volume = 0;
        if (std::sscanf(call.c_str(), "volume %d %d", &channel, &volume) == 2)
            volumes[channel].push_back(volume);
    }
    return volumes;
}

TEST(SleepTimer, FadesThroughTheBuffersKeepsTheBarsAndPausesAsThePauseDoes) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    // Short enough for a test, long enough for several steps of 250 ms.
    RemoteControl remote(*h.app, 1500ms);
    // White Noise on by its title, two steps up: -16.5 dB; its scroll bar
    // has the focus.
    QTest::mouseClick(h.title(9).widget(), Qt::LeftButton);
    typeKey(h.volume(9).widget(), Qt::Key_Right);
    typeKey(h.volume(9).widget(), Qt::Key_Right);
    ASSERT_EQ(h.focusedVolume(), 9);

    h.sound.clearCalls();
    h.runtime->boundary([&] { remote.apply(CommandLine::Media::None, 1s); });
    ASSERT_TRUE(remote.sleepTimer().isSet());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !remote.sleepTimer().isSet(); }, 10000))
        << "the sleep timer did not run out";

    const std::vector<std::string> calls = h.sound.calls();
    const std::map<int, std::vector<int>> volumes = volumesOf(calls);
    ASSERT_EQ(volumes.size(), 2u) << "only Light Rain and White Noise fade";
    for (const auto& [channel, steps] : volumes) {
        SCOPED_TRACE("channel " + std::to_string(channel));
        const int level = channel == 2 ? -1950 : -1650;
        ASSERT_GE(steps.size(), 3u);
        EXPECT_EQ(steps.front(), level) << "the fade starts at the bar's level";
        EXPECT_TRUE(std::is_sorted(steps.rbegin(), steps.rend())) << "the fade only goes down";
        EXPECT_LT(steps.back(), level - 2000) << "the fade ended early";
        EXPECT_GE(steps.back(), level - SleepTimer::kFadeDepth);
    }
    // Each step is committed by itself.
    EXPECT_GE(h.sound.commitMarks().size(), volumes.at(2).size());
    // Then the pause, as the media controls' own.
    const std::vector<std::string> tail(calls.end() - 4, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"stop 2", "rewind 2", "stop 9", "rewind 9"}));
    EXPECT_EQ(h.greenTitles(), "");
    EXPECT_EQ(remote.mediaControls().status(), MediaControls::Status::Paused);

    // A play brings the levels of before the fade back.
    h.sound.clearCalls();
    h.runtime->boundary([&] { remote.apply(CommandLine::Media::Play, std::nullopt); });
    EXPECT_EQ(h.sound.calls(), (std::vector<std::string>{"play 2 1", "volume 2 -1950", "play 9 1",
                                                         "volume 9 -1650"}));
}

TEST(SleepTimer, AKeyDuringTheFadeCancelsItAndSetsTheLevelsBack) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    RemoteControl remote(*h.app, 60000ms);
    QTest::mouseClick(h.title(9).widget(), Qt::LeftButton);
    h.sound.clearCalls();
    h.runtime->boundary([&] { remote.apply(CommandLine::Media::None, 1s); });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto volumes = volumesOf(h.sound.calls());
            return volumes.count(2) && volumes.at(2).back() < -1950;
        },
        10000))
        << "the fade did not begin";
    // The scroll bars have not moved, nor the focus.
    EXPECT_EQ(h.volume(2).value(), -13);
    EXPECT_EQ(h.volume(9).value(), -13);
    EXPECT_EQ(h.focusedVolume(), 9);

    h.sound.clearCalls();
    typeKey(h.volume(9).widget(), Qt::Key_Right);
    EXPECT_FALSE(remote.sleepTimer().isSet());
    const auto volumes = volumesOf(h.sound.calls());
    ASSERT_TRUE(volumes.count(2) && volumes.count(9)) << h.sound.calls().size() << " calls";
    EXPECT_EQ(volumes.at(2).back(), -1950);
    EXPECT_EQ(volumes.at(9).back(), -1800);
    EXPECT_EQ(h.sound.commitMarks().back(), h.sound.calls().size()) << "the levels were not committed";

    // A new timer replaces the old, and zero cancels it before it runs out.
    h.runtime->boundary([&] { remote.apply(CommandLine::Media::None, 1h); });
    h.runtime->boundary([&] { remote.apply(CommandLine::Media::None, 0s); });
    EXPECT_FALSE(remote.sleepTimer().isSet());
}

}  // namespace
}  // namespace lullabrook::test
