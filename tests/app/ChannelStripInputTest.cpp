// The mixer driven as a user drives it: real mouse and key events on the
// scroll bars and titles, on Qt's offscreen platform, each checked for the
// value it leaves, the sound calls it makes and the highlight it shows.

#include "tests/app/AppHarness.h"
#include "tests/support/KeyInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <string>
#include <vector>

namespace lullabrook::test {
namespace {

// The six key actions must stay together, from KeyLeft to KeyPageDown: the parameterised test
// tells keys from mouse actions by comparing against these two ends.
enum class Action {
    LeftArrow,
    RightArrow,
    TroughLeft,
    TroughRight,
    KeyLeft,
    KeyUp,
    KeyRight,
    KeyDown,
    KeyPageUp,
    KeyPageDown,
    DragToLeftEnd,
    DragToRightEnd,
};

// The key each keyboard action presses; Qt::Key_unknown for the others.
Qt::Key keyOf(Action action) {
    switch (action) {
        case Action::KeyLeft:
            return Qt::Key_Left;
        case Action::KeyUp:
            return Qt::Key_Up;
        case Action::KeyRight:
            return Qt::Key_Right;
        case Action::KeyDown:
            return Qt::Key_Down;
        case Action::KeyPageUp:
            return Qt::Key_PageUp;
        case Action::KeyPageDown:
            return Qt::Key_PageDown;
        default:
            return Qt::Key_unknown;
    }
}

// Keys go straight to the bar and return early. The mouse actions ask the style where the part
// lies just before they press, because the thumb and the page areas move with the value.
void perform(QScrollBar* bar, Action action) {
    if (const Qt::Key key = keyOf(action); key != Qt::Key_unknown) {
        typeKey(bar, key);
        return;
    }
    switch (action) {
        case Action::LeftArrow:
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              scrollBarPart(bar, QStyle::SC_ScrollBarSubLine).center());
            break;
        case Action::RightArrow:
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              scrollBarPart(bar, QStyle::SC_ScrollBarAddLine).center());
            break;
        case Action::TroughLeft:
        case Action::TroughRight: {
            const bool left = action == Action::TroughLeft;
            const QRect page =
                scrollBarPart(bar, left ? QStyle::SC_ScrollBarSubPage : QStyle::SC_ScrollBarAddPage);
            // At an end there is no trough on that side of the thumb: click
            // just inside the thumb's edge there, which is then the thumb itself.
            const QRect thumb = scrollBarPart(bar, QStyle::SC_ScrollBarSlider);
            // At -20 the thumb touches the left end and the page area there has no width, so its
            // centre would be no point on a trough.
            const QPoint at = page.width() > 0
                                  ? page.center()
                                  : QPoint(left ? thumb.left() + 1 : thumb.right() - 1, bar->height() / 2);
            QTest::mouseClick(bar, Qt::LeftButton, {}, at);
            break;
        }
        case Action::DragToLeftEnd:
        case Action::DragToRightEnd: {
            const QPoint from = scrollBarPart(bar, QStyle::SC_ScrollBarSlider).center();
            const QRect groove = scrollBarPart(bar, QStyle::SC_ScrollBarGroove);
            // The drag ends 20 pixels beyond the groove, so that the thumb reaches its end
            // wherever in the thumb the press landed.
            const QPoint to(action == Action::DragToLeftEnd ? groove.left() - 20 : groove.right() + 20,
                            from.y());
            QTest::mousePress(bar, Qt::LeftButton, {}, from);
            // Four moves in equal parts: a distance of -100 pixels goes through -25, -50 and -75,
            // and the last move lands on the release point. The cases still expect the sound calls
            // of a single change for the whole drag.
            for (int step = 1; step <= 4; ++step)
                QTest::mouseMove(bar, from + (to - from) * step / 4);
            QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
            break;
        }
        default:  // the keys, pressed above
            break;
    }
}

// A pointer movement over widget with no button held, as the window
// system delivers it.
void movePointer(QWidget* widget, QPoint at) {
    // Sent directly to the widget, so it is handled before the function returns and the test can
    // check the highlight at once. The real pointer does not move.
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// A double click as Qt delivers one: press, release, press, double-click,
// release.
void doubleClick(QWidget* widget) {
    const QPoint at = widget->rect().center();
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    // This event follows the second press and comes before its release, so the title sees two full
    // presses besides the double-click event; a title that counted each would switch back off.
    QMouseEvent second(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &second);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. Start and expected are scroll bar values from -20 (off) to 0 (full level).
struct Case {
    const char* name;
    int channel;
    std::int16_t start;
    Action action;
    std::int16_t expected;
};

// The sound calls a change to value makes on channel.
std::vector<std::string> callsForChange(int channel, std::int16_t value) {
    const std::string c = std::to_string(channel);
    // Off is a case of its own: it stops and rewinds the buffer and sets no volume. Other values
    // are turned into hundredths of a decibel at 150 a step, so -13 gives "volume 7 -1950" on
    // channel 7. The order counts, since the tests compare whole lists.
    if (value == -20)
        return {"stop " + c, "rewind " + c};
    return {"play " + c + " 1", "volume " + c + " " + std::to_string(150 * value)};
}

class ScrollBarActions : public ::testing::TestWithParam<Case> {};

TEST_P(ScrollBarActions, MoveTheValueAndSoundAsAUserExpects) {
    const Case& c = GetParam();
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    h.main().show();
    HScrollBar& volume = h.volume(c.channel);
    // Setting the start value makes sound calls of its own when it differs from the current one;
    // the log is cleared below so that only the action's calls are compared.
    volume.setValue(c.start);
    // The focus starts on another channel so that the action has to move it.
    h.volume(c.channel == 5 ? 6 : 5).setFocus();
    h.sound.clearCalls();

    auto* bar = qobject_cast<QScrollBar*>(volume.widget());
    ASSERT_NE(bar, nullptr);
    // Relies on the order of the enumerators in Action.
    const bool isKey = c.action >= Action::KeyLeft && c.action <= Action::KeyPageDown;
    // A key does not move the focus to the bar as a click does, so it is set first. The log is
    // already cleared, which also checks that taking the focus makes no sound call.
    if (isKey)
        volume.setFocus();
    perform(bar, c.action);

    EXPECT_EQ(volume.value(), c.expected);
    // An action that leaves the value as it was must make no sound call at all, not even the same
    // volume again.
    const auto expectedCalls =
        c.expected == c.start ? std::vector<std::string>{} : callsForChange(c.channel, c.expected);
    EXPECT_EQ(h.sound.calls(), expectedCalls);
    // Holds for the actions that change nothing too: a click on the arrow of a bar that is already
    // at its end still moves the focus and makes the title bold.
    EXPECT_EQ(h.focusedVolume(), c.channel);
    EXPECT_TRUE(h.title(c.channel).fontBold());
    // Green follows the value alone: a channel at -20 is bold here from the focus, but not green.
    EXPECT_EQ(h.title(c.channel).backColor() == rgb(144, 192, 144), c.expected > -20);
}

// Arrows and arrow keys move by 1, troughs and page keys by 2, and the result stops at the ends:
// -19 less 2 would be -21 and gives -20, and -1 plus 2 would be 1 and gives 0. The cases cover
// both ends and values between them.
INSTANTIATE_TEST_SUITE_P(
    UserActions, ScrollBarActions,
    ::testing::Values(Case{"LeftArrowFromOffDoesNothing", 4, -20, Action::LeftArrow, -20},
                      Case{"TroughLeftFromOffDoesNothing", 4, -20, Action::TroughLeft, -20},
                      Case{"PageUpFromOffDoesNothing", 4, -20, Action::KeyPageUp, -20},
                      Case{"DragLeftFromOffDoesNothing", 4, -20, Action::DragToLeftEnd, -20},
                      Case{"RightArrowFromOffPlaysQuietest", 4, -20, Action::RightArrow, -19},
                      Case{"TroughRightFromOffTwoSteps", 4, -20, Action::TroughRight, -18},
                      Case{"LeftArrowOneStepDown", 7, -13, Action::LeftArrow, -14},
                      Case{"TroughLeftTwoStepsDown", 7, -13, Action::TroughLeft, -15},
                      Case{"TroughLeftStopsAtOff", 7, -19, Action::TroughLeft, -20},
                      Case{"KeyLeftTowardsOff", 3, -13, Action::KeyLeft, -14},
                      Case{"KeyUpTowardsOff", 3, -13, Action::KeyUp, -14},
                      Case{"KeyRightTowardsFull", 3, -13, Action::KeyRight, -12},
                      Case{"KeyDownTowardsFull", 3, -13, Action::KeyDown, -12},
                      Case{"PageUpTwoStepsTowardsOff", 3, -13, Action::KeyPageUp, -15},
                      Case{"PageDownTwoStepsTowardsFull", 3, -13, Action::KeyPageDown, -11},
                      Case{"PageDownStopsAtFull", 3, -1, Action::KeyPageDown, 0},
                      Case{"RightArrowAtFullDoesNothing", 9, 0, Action::RightArrow, 0},
                      Case{"KeyDownAtFullDoesNothing", 9, 0, Action::KeyDown, 0},
                      Case{"DragToOffStops", 9, -5, Action::DragToLeftEnd, -20},
                      Case{"DragToFullOnceOnRelease", 9, -15, Action::DragToRightEnd, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Channel 2 plays from start-up at -13, so one step right gives -12 and a volume of 150 * -12 =
// -1800. The play call is made again, but the count of starts stays at 1, because play on a
// sounding buffer goes on from where it is.
TEST(ChannelStrip, ReLevellingAPlayingChannelPlaysOnWithoutRestart) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    h.sound.clearCalls();
    typeKey(h.volume(2).widget(), Qt::Key_Right);
    EXPECT_EQ(h.sound.calls(), (std::vector<std::string>{"play 2 1", "volume 2 -1800"}));
    EXPECT_EQ(h.sound.buffer(2).starts, 1);
    EXPECT_EQ(h.greenTitles(), "2");
}

TEST(ChannelStrip, TitleClicksSwitchBetweenOffAndTheDefaultLevel) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    h.main().show();
    auto clickTitle = [&](int channel) { QTest::mouseClick(h.title(channel).widget(), Qt::LeftButton); };

    // Start-up has already made calls for channel 2, which would stand before those of the click.
    h.sound.clearCalls();
    clickTitle(6);  // off -> default
    EXPECT_EQ(h.volume(6).value(), -13);
    EXPECT_EQ(h.sound.calls(), callsForChange(6, -13));
    EXPECT_EQ(h.greenTitles(), "2,6");
    EXPECT_TRUE(h.title(6).fontBold());
    EXPECT_EQ(h.focusedVolume(), 6);

    // A level other than the default, so that the third click can show that the old level is not
    // brought back.
    h.volume(6).setValue(-5);
    h.sound.clearCalls();
    clickTitle(6);  // playing at -5 -> off, still the highlighted title
    EXPECT_EQ(h.volume(6).value(), -20);
    EXPECT_EQ(h.sound.calls(), callsForChange(6, -20));
    EXPECT_EQ(h.greenTitles(), "2");
    EXPECT_TRUE(h.title(6).fontBold());
    EXPECT_EQ(h.title(6).backColor(), SystemColor::ButtonFace);

    clickTitle(6);  // back at -13, not at -5
    EXPECT_EQ(h.volume(6).value(), -13);

    // A double click switches once: only its first click counts.
    h.sound.clearCalls();
    // If the second press counted as well, channel 8 would be back at -20 and the log would end
    // with a stop and a rewind.
    doubleClick(h.title(8).widget());
    EXPECT_EQ(h.volume(8).value(), -13);
    EXPECT_EQ(h.sound.calls(), callsForChange(8, -13));
}

// Bold marks the playing channels and the one highlighted last, by pointer or by focus; the lists
// below tell these apart by using channels that are off.
TEST(ChannelStrip, HighlightFollowsThePointerAndTheFocus) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    h.main().show();
    h.volume(5).setValue(-10);  // channels 2 and 5 play
    movePointer(h.title(7).widget(), QPoint(10, 10));
    EXPECT_EQ(h.boldTitles(), "2,5,7");
    // Channel 7 is off, so it loses its bold as soon as the pointer is over another title.
    movePointer(h.title(9).widget(), QPoint(12, 10));
    EXPECT_EQ(h.boldTitles(), "2,5,9");

    // The focus stays on scroll bar 3: a key there starts channel 3 but
    // does not highlight it until the next highlight.
    h.volume(3).setFocus();
    // Channel 5 plays and is bold anyway, so pointing at it only takes the highlight away from
    // channel 3, which the focus had given it.
    movePointer(h.title(5).widget(), QPoint(10, 10));
    EXPECT_EQ(h.boldTitles(), "2,5");
    // The key takes channel 3 from -20 to -19: its title turns green at once, while the bold
    // titles stay as they were.
    typeKey(h.volume(3).widget(), Qt::Key_Right);
    EXPECT_EQ(h.greenTitles(), "2,3,5");
    EXPECT_EQ(h.boldTitles(), "2,5");
    // Moving the highlight works out the bold titles anew, so channel 3 now counts among the
    // playing ones and channel 0 is added for the pointer.
    movePointer(h.title(0).widget(), QPoint(10, 10));
    EXPECT_EQ(h.boldTitles(), "0,2,3,5");
}

TEST(ChannelStrip, TabMovesAmongTheScrollBarsInChannelOrderAndWraps) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    h.main().show();
    h.volume(11).setFocus();
    // Each key is sent to the bar that has the focus at that moment, as a real keyboard would do;
    // the next target therefore depends on the focus check before it.
    typeKey(h.volume(11).widget(), Qt::Key_Tab);
    EXPECT_EQ(h.focusedVolume(), 0);
    // The focus highlights as the pointer does: channel 0 is off and bold only for the focus, and
    // channel 11 has lost its bold.
    EXPECT_EQ(h.boldTitles(), "0,2");
    typeKey(h.volume(0).widget(), Qt::Key_Backtab);
    EXPECT_EQ(h.focusedVolume(), 11);
    typeKey(h.volume(11).widget(), Qt::Key_Backtab);
    EXPECT_EQ(h.focusedVolume(), 10);
    // Channels are listed by number, so 10 comes after 2.
    EXPECT_EQ(h.boldTitles(), "2,10");
}

}  // namespace
}  // namespace lullabrook::test
