// Play and pause from the desktop's media controls over the mixer's own
// handlers: what the sound layer gets (one commit for the whole pause or
// play), what the titles show, and the status and names the controls
// report, through a pause, a play, a stop and the calls that change nothing.

#include "app/MediaControls.h"
#include "tests/app/AppHarness.h"
#include "tests/support/KeyInput.h"

#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

namespace lullabrook::test {
namespace {

using Status = MediaControls::Status;

TEST(MediaControls, PauseAndPlayGoThroughTheMixersHandlersAndKeepEachLevel) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    MediaControls controls(h.main());
    // As the media controls' service does after every outermost handler.
    const int hook = h.runtime->addOutermostReturnHook([&] { controls.mixerChanged(); });
    const auto act = [&](void (MediaControls::*action)()) {
        h.sound.clearCalls();
        h.runtime->boundary([&] { (controls.*action)(); });
    };

    // White Noise on by its title, two steps up by its keys: -16.5 dB.
    QTest::mouseClick(h.title(9).widget(), Qt::LeftButton);
    typeKey(h.volume(9).widget(), Qt::Key_Right);
    typeKey(h.volume(9).widget(), Qt::Key_Right);
    EXPECT_EQ(controls.status(), Status::Playing);
    EXPECT_EQ(controls.titles(), (std::vector<std::string>{"Light Rain", "White Noise"}));

    const struct {
        const char* action;
        void (MediaControls::*perform)();
        std::vector<std::string> calls;
        std::string green;
        Status status;
        std::vector<std::string> titles;
    } cases[] = {
        {"pause: each playing title's click",
         &MediaControls::pause,
         {"stop 2", "rewind 2", "stop 9", "rewind 9"},
         "",
         Status::Paused,
         {"Light Rain", "White Noise"}},
        {"pause again: nothing plays",
         &MediaControls::pause,
         {},
         "",
         Status::Paused,
         {"Light Rain", "White Noise"}},
        {"play: each level back",
         &MediaControls::play,
         {"play 2 1", "volume 2 -1950", "play 9 1", "volume 9 -1650"},
         "2,9",
         Status::Playing,
         {"Light Rain", "White Noise"}},
        {"play again: it plays",
         &MediaControls::play,
         {},
         "2,9",
         Status::Playing,
         {"Light Rain", "White Noise"}},
        {"play-pause while playing",
         &MediaControls::playPause,
         {"stop 2", "rewind 2", "stop 9", "rewind 9"},
         "",
         Status::Paused,
         {"Light Rain", "White Noise"}},
        {"stop while paused: forgets", &MediaControls::stop, {}, "", Status::Stopped, {"Light Rain"}},
        {"play with nothing remembered: Light Rain as at start-up",
         &MediaControls::playPause,
         {"play 2 1", "volume 2 -1950"},
         "2",
         Status::Playing,
         {"Light Rain"}},
        {"stop while playing",
         &MediaControls::stop,
         {"stop 2", "rewind 2"},
         "",
         Status::Stopped,
         {"Light Rain"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        act(c.perform);
        EXPECT_EQ(h.sound.calls(), c.calls);
        if (!c.calls.empty()) {
            ASSERT_FALSE(h.sound.commitMarks().empty());
            EXPECT_EQ(h.sound.commitMarks().back(), c.calls.size()) << "not committed as one change";
        }
        EXPECT_EQ(h.greenTitles(), c.green);
        EXPECT_EQ(controls.status(), c.status);
        EXPECT_EQ(controls.titles(), c.titles);
    }

    // A change in the mixer while paused forgets the paused mix.
    act(&MediaControls::play);
    act(&MediaControls::pause);
    ASSERT_EQ(controls.status(), Status::Paused);
    QTest::mouseClick(h.title(6).widget(), Qt::LeftButton);
    EXPECT_EQ(controls.titles(), std::vector<std::string>{"Fire"});
    QTest::mouseClick(h.title(6).widget(), Qt::LeftButton);
    EXPECT_EQ(controls.status(), Status::Stopped);
    h.runtime->removeOutermostReturnHook(hook);
}

}  // namespace
}  // namespace lullabrook::test
