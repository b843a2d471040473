// What the program hands the sound layer as one change: everything one of
// its handlers did to the channels, committed once that handler has
// returned, never part of it on its own.

#include "tests/app/AppHarness.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace lullabrook::test {
namespace {

// Every commit came before the first of the calls or after the last: none
// split them.
void expectCommittedTogether(const FakeSoundSystem& sound) {
    const std::size_t calls = sound.calls().size();
    ASSERT_FALSE(sound.commitMarks().empty()) << "never committed";
    EXPECT_EQ(sound.commitMarks().back(), calls) << "the last calls were not committed";
    for (const std::size_t mark : sound.commitMarks())
        EXPECT_TRUE(mark == 0 || mark == calls) << "a commit after " << mark << " of " << calls << " calls";
}

TEST(SoundCommit, EachHandlersChannelOperationsAreCommittedTogetherWhenItReturns) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    // The whole start-up is one handler, the main window's load.
    EXPECT_EQ(h.sound.commitMarks(), std::vector<std::size_t>{h.sound.calls().size()});

    auto* bar9 = qobject_cast<QScrollBar*>(h.volume(9).widget());
    const struct {
        const char* action;
        std::function<void()> perform;
        std::vector<std::string> calls;
    } cases[] = {
        {"title click, off to the default level",
         [&] { QTest::mouseClick(h.title(9).widget(), Qt::LeftButton); },
         {"play 9 1", "volume 9 -1950"}},
        {"left arrow, one step down",
         [&] {
             QTest::mouseClick(bar9, Qt::LeftButton, {},
                               scrollBarPart(bar9, QStyle::SC_ScrollBarSubLine).center());
         },
         {"play 9 1", "volume 9 -2100"}},
        {"title click, off",
         [&] { QTest::mouseClick(h.title(9).widget(), Qt::LeftButton); },
         {"stop 9", "rewind 9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        h.sound.clearCalls();
        c.perform();
        EXPECT_EQ(h.sound.calls(), c.calls);
        expectCommittedTogether(h.sound);
    }
}

}  // namespace
}  // namespace lullabrook::test
