// Horizontal scroll bars: value assignment, user input through real key and
// mouse events, and the focus events that input raises.
#include "platform/forms/ScrollBarWidget.h"
#include "tests/forms/TestForm.h"

#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTest>

#include <gtest/gtest.h>

using namespace lullabrook;
using namespace lullabrook::test;

namespace {

// A shown form with three volume-like scroll bars (Min -20, Max 0, steps 1
// and 2) and a label between them that cannot take the focus.
class ScrollBarTest : public ::testing::Test, public RuntimeFixture {
protected:
    void SetUp() override {
        form.build = [this](TestForm& f) {
            for (int i = 0; i < 3; ++i) {
                auto& bar = f.make<HScrollBar>();
                bar.setGeometryTwips(1455, 360 * (i + 1), 1170, 375);
                bars.push_back(&bar);
            }
            // Created between the bars, in the tab order before them.
            auto& label = f.make<Label>();
            label.setTabIndex(0);
            for (int i = 0; i < 3; ++i) {
                HScrollBar& bar = *bars[static_cast<std::size_t>(i)];
                bar.setMin(-20);
                bar.setMax(0);
                bar.setLargeChange(2);
                bar.setSmallChange(1);
                bar.setTabIndex(static_cast<std::int16_t>(i));
                bar.onChange = [this, &bar, i] {
                    log.push_back("change " + std::to_string(i) + " " + std::to_string(bar.value()));
                };
                bar.onGotFocus = [this, i] { log.push_back("focus " + std::to_string(i)); };
            }
        };
        form.show();
        log.clear();
    }
    void TearDown() override { settle(); }

    ScrollBarWidget* widgetOf(int i) const {
        return static_cast<ScrollBarWidget*>(bars[static_cast<std::size_t>(i)]->widget());
    }
    HScrollBar& bar(int i) const { return *bars[static_cast<std::size_t>(i)]; }
    // Puts bar i at value and the program's focus on it, and forgets the log.
    void prepare(int i, std::int16_t value) {
        runtime.boundary([&] {
            bar(i).setValue(value);
            bar(i).setFocus();
        });
        log.clear();
    }

    TestForm form{runtime, "frmBars", log};
    std::vector<HScrollBar*> bars;
};

TEST_F(ScrollBarTest, AssigningADifferentValueRaisesChangeInsideTheAssignment) {
    bar(0).setValue(-5);
    log.push_back("returned");
    bar(0).setValue(-5);  // the same value: nothing
    EXPECT_EQ(log, (std::vector<std::string>{"change 0 -5", "returned"}));
    EXPECT_EQ(widgetOf(0)->value(), 15);  // the thumb follows: 15 steps right of Min
}

TEST_F(ScrollBarTest, PropertyErrorsLeaveTheBarUnchanged) {
    bar(0).setValue(-3);
    log.clear();
    const auto expect380 = [](const std::function<void()>& assignment) {
        try {
            assignment();
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), 380);
        }
    };
    expect380([&] { bar(0).setValue(1); });
    expect380([&] { bar(0).setValue(-21); });
    expect380([&] { bar(0).setSmallChange(0); });
    expect380([&] { bar(0).setLargeChange(-1); });
    EXPECT_EQ(bar(0).value(), -3);
    EXPECT_EQ(bar(0).smallChange(), 1);
    EXPECT_EQ(bar(0).largeChange(), 2);
    EXPECT_TRUE(log.empty());
}

TEST_F(ScrollBarTest, MovingMinOrMaxPastTheValuePullsItAlong) {
    bar(0).setValue(-10);
    bar(0).setMin(-5);
    EXPECT_EQ(bar(0).value(), -5);
    bar(0).setMax(-8);  // Min above Max is allowed; the value stays within
    EXPECT_EQ(bar(0).value(), -5);
    bar(0).setMin(-20);  // now -20..-8: the value follows to -8
    bar(0).setMax(0);    // the value lies within: nothing
    EXPECT_EQ(log, (std::vector<std::string>{"change 0 -10", "change 0 -5", "change 0 -8"}));
}

struct KeyCase {
    Qt::Key key;
    std::int16_t from;
    std::int16_t to;  // equal to from: no change event
};

TEST_F(ScrollBarTest, KeysMoveTowardsMinOrMaxByTheirStep) {
    const KeyCase cases[] = {
        {Qt::Key_Left, -10, -11},   {Qt::Key_Up, -10, -11},     {Qt::Key_Right, -10, -9},
        {Qt::Key_Down, -10, -9},    {Qt::Key_PageUp, -10, -12}, {Qt::Key_PageDown, -10, -8},
        {Qt::Key_Left, -20, -20},   {Qt::Key_Up, -20, -20},     {Qt::Key_PageUp, -19, -20},
        {Qt::Key_PageUp, -20, -20}, {Qt::Key_Right, 0, 0},      {Qt::Key_PageDown, -1, 0},
        {Qt::Key_PageDown, 0, 0},   {Qt::Key_Down, 0, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(keyName(c.key) + " from " + std::to_string(c.from));
        prepare(1, c.from);
        typeKey(widgetOf(1), c.key);
        EXPECT_EQ(bar(1).value(), c.to);
        const std::vector<std::string> expected =
            c.to == c.from ? std::vector<std::string>{}
                           : std::vector<std::string>{"change 1 " + std::to_string(c.to)};
        EXPECT_EQ(log, expected);
    }
}

TEST_F(ScrollBarTest, KeysFollowMinWhenMinIsAboveMax) {
    bar(0).setMin(10);
    bar(0).setMax(0);
    prepare(0, 5);
    typeKey(widgetOf(0), Qt::Key_Left);
    EXPECT_EQ(bar(0).value(), 6);  // towards Min, at the left end
    typeKey(widgetOf(0), Qt::Key_PageDown);
    EXPECT_EQ(bar(0).value(), 4);
}

struct ClickCase {
    QStyle::SubControl part;
    std::int16_t from;
    std::int16_t to;
};

TEST_F(ScrollBarTest, ArrowAndTroughClicksStepAndPage) {
    const ClickCase cases[] = {
        {QStyle::SC_ScrollBarSubLine, -10, -11}, {QStyle::SC_ScrollBarAddLine, -10, -9},
        {QStyle::SC_ScrollBarSubPage, -10, -12}, {QStyle::SC_ScrollBarAddPage, -10, -8},
        {QStyle::SC_ScrollBarSubLine, -20, -20}, {QStyle::SC_ScrollBarAddLine, 0, 0},
        {QStyle::SC_ScrollBarAddPage, -20, -18}, {QStyle::SC_ScrollBarAddPage, -1, 0},
        {QStyle::SC_ScrollBarSubPage, -19, -20},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE("part " + std::to_string(c.part) + " from " + std::to_string(c.from));
        prepare(2, c.from);
        const QRect part = widgetOf(2)->subControlRect(c.part);
        ASSERT_FALSE(part.isEmpty());
        QTest::mouseClick(widgetOf(2), Qt::LeftButton, {}, part.center());
        EXPECT_EQ(bar(2).value(), c.to);
        const std::vector<std::string> expected =
            c.to == c.from ? std::vector<std::string>{}
                           : std::vector<std::string>{"change 2 " + std::to_string(c.to)};
        EXPECT_EQ(log, expected);
    }
}

TEST_F(ScrollBarTest, AThumbDragRaisesOneChangeOnRelease) {
    prepare(0, -20);
    ScrollBarWidget* w = widgetOf(0);
    const QPoint start = w->subControlRect(QStyle::SC_ScrollBarSlider).center();
    const QPoint end = w->subControlRect(QStyle::SC_ScrollBarAddPage).center();
    QTest::mousePress(w, Qt::LeftButton, {}, start);
    for (int x = start.x(); x <= end.x(); x += 3)
        QTest::mouseMove(w, QPoint(x, start.y()));
    EXPECT_TRUE(log.empty()) << "no change while the thumb is held";
    QTest::mouseRelease(w, Qt::LeftButton, {}, end);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_GT(bar(0).value(), -20);
    EXPECT_EQ(log[0], "change 0 " + std::to_string(bar(0).value()));
}

TEST_F(ScrollBarTest, SetFocusRaisesGotFocusOnceAndAtOnce) {
    runtime.boundary([&] {
        bar(1).setFocus();
        log.push_back("returned");
        bar(1).setFocus();  // has the focus already: nothing
        bar(0).setFocus();
        bar(1).setFocus();
    });
    settle();  // the focus events Qt delivers later raise nothing
    EXPECT_EQ(log, (std::vector<std::string>{"focus 1", "returned", "focus 0", "focus 1"}));
    EXPECT_EQ(runtime.focusedControl(), &bar(1));
}

TEST_F(ScrollBarTest, ChangeHandlerThatTakesTheFocusSeesItRaisedFirst) {
    // As the mixer does: the change handler asks for the focus first.
    bar(0).onChange = [this] {
        bar(0).setFocus();
        log.push_back("change 0 " + std::to_string(bar(0).value()));
    };
    prepare(1, -20);
    runtime.boundary([&] { bar(0).setValue(-13); });
    EXPECT_EQ(log, (std::vector<std::string>{"focus 0", "change 0 -13"}));
}

TEST_F(ScrollBarTest, SetFocusOnAHiddenFormIsError5) {
    form.hide();
    try {
        bar(0).setFocus();
        FAIL() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), 5);
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(ScrollBarTest, AClickGivesTheFocusBeforeTheChange) {
    bar(2).setValue(-20);
    prepare(0, -10);
    const QRect arrow = widgetOf(2)->subControlRect(QStyle::SC_ScrollBarAddLine);
    QTest::mouseClick(widgetOf(2), Qt::LeftButton, {}, arrow.center());
    // A click on the thumb gives the focus without a change.
    QTest::mouseClick(widgetOf(1), Qt::LeftButton, {},
                      widgetOf(1)->subControlRect(QStyle::SC_ScrollBarSlider).center());
    EXPECT_EQ(log, (std::vector<std::string>{"focus 2", "change 2 -19", "focus 1"}));
    EXPECT_EQ(runtime.focusedControl(), &bar(1));
}

TEST_F(ScrollBarTest, TabAndShiftTabVisitTheBarsInTabOrderAndWrap) {
    prepare(1, -20);
    typeKey(widgetOf(1), Qt::Key_Tab);
    typeKey(widgetOf(2), Qt::Key_Tab);                     // 2 -> 0
    typeKey(widgetOf(0), Qt::Key_Backtab);                 // 0 -> 2
    typeKey(widgetOf(2), Qt::Key_Tab, Qt::ShiftModifier);  // 2 -> 1
    settle();
    EXPECT_EQ(log, (std::vector<std::string>{"focus 2", "focus 0", "focus 2", "focus 1"}));
    EXPECT_EQ(runtime.focusedControl(), &bar(1));
    EXPECT_EQ(form.window()->focusWidget(), widgetOf(1));
}

// The application's style, noting the palette it is given for each scroll
// bar it paints.
class PaletteRecorder : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (control == CC_ScrollBar)
            painted.push_back(option->palette);
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    mutable std::vector<QPalette> painted;
};

// Qt's styles keep what they draw in one pixmap cache, whose keys include the
// identity of the palette they drew with. Scroll bars of the same colours
// paint with one palette, so that a window loaded again finds what the last
// load drew there rather than adding to the cache each time.
TEST_F(ScrollBarTest, BarsOfTheSameColoursPaintWithOnePaletteInEveryLoad) {
    // Widgets are deleted later; the style outlives them.
    static QPointer<PaletteRecorder> recorder;
    if (!recorder) {
        recorder = new PaletteRecorder;
        recorder->setParent(QApplication::instance());
    }
    const auto paletteOf = [&](int i) {
        recorder->painted.clear();
        widgetOf(i)->setStyle(recorder);
        widgetOf(i)->grab();
        EXPECT_FALSE(recorder->painted.empty());
        return recorder->painted.empty() ? QPalette() : recorder->painted.back();
    };
    const QPalette first = paletteOf(0);
    // The style draws in the window's colours (the trough and the thumb
    // are the widget's own).
    const QPalette window = form.clientArea()->palette();
    EXPECT_EQ(first.color(QPalette::Button), window.color(QPalette::Button));
    EXPECT_EQ(first.color(QPalette::Window), window.color(QPalette::Window));
    EXPECT_EQ(paletteOf(1).cacheKey(), first.cacheKey()) << "two bars of one window";
    form.unload();
    bars.clear();
    form.show();
    EXPECT_EQ(paletteOf(2).cacheKey(), first.cacheKey()) << "a bar of the next load";
}

}  // namespace
