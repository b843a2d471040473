// The runtime: conversions, the application object, the error boundary,
// the end of the program, message boxes and timers.
#include "platform/forms/Conversions.h"
#include "platform/forms/PaletteColor.h"
#include "tests/forms/TestForm.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace lullabrook;
using namespace lullabrook::test;

namespace {

// Runs the operation and turns its outcome into a number: the RuntimeError's number, or 0 when it
// returns normally. Other exception types are not caught here, so they reach the test framework
// and fail the test.
int errorNumberOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const RuntimeError& error) {
        return error.number();
    }
    return 0;
}

TEST(Conversions, ToInt16TakesTheNearestWithHalvesToEven) {
    // The ties decide the rule: 2.5 goes down to 2 and 3.5 up to 4, both even. At the lower limit
    // -32768.5 is a tie as well and goes to the even -32768, which still fits.
    const std::vector<std::pair<double, int>> cases = {
        {2.5, 2},     {3.5, 4},  {-2.5, -2},       {-3.5, -4},         {-13.2, -13},       {150.0, 150},
        {0.49999, 0}, {-0.5, 0}, {32767.4, 32767}, {-32768.5, -32768}, {-32768.4, -32768}, {1.0000001, 1},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(toInt16(value), expected);
    }
    // The limits are not symmetric: 32767.5 lies between 32767 and 32768, and the even one is
    // 32768, one too many for 16 bits. NaN and infinity raise the same error 6 as a number out of
    // range.
    for (const double bad :
         {32767.5, -32769.0, 1e10, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(errorNumberOf([bad] { toInt16(bad); }), 6);
    }
}

// Each failing case has operands that fit 16 bits and a result that does not: -32769, 32768 and
// 40000. Negating -32768 by multiplication is the one product with -1 that overflows.
TEST(Conversions, SixteenBitArithmeticOverflowsIntoError6) {
    EXPECT_EQ(sub16(0, -20), 20);
    EXPECT_EQ(mul16(150, -19), -2850);
    EXPECT_EQ(errorNumberOf([] { sub16(-32768, 1); }), 6);
    EXPECT_EQ(errorNumberOf([] { mul16(-32768, -1); }), 6);
    EXPECT_EQ(errorNumberOf([] { mul16(200, 200); }), 6);
}

TEST(Conversions, ColoursAndTwips) {
    // Red sits in the lowest byte and blue in the third, the reverse of Qt's QRgb. 144, 192, 144
    // reads the same either way round; pure red in the next line settles the order.
    EXPECT_EQ(rgb(144, 192, 144), 0x0090C090u);
    EXPECT_EQ(rgb(255, 0, 0), 0x000000FFu);
    EXPECT_EQ(toQColor(rgb(1, 2, 3)), QColor(1, 2, 3));
    EXPECT_FALSE(isSystemColor(rgb(255, 255, 255)));
    EXPECT_TRUE(isSystemColor(SystemColor::ButtonFace));
    // A pixel is 15 twips, and the result is rounded to the nearest: 2640 / 15 is exactly 176, 7 /
    // 15 falls below one half and gives 0, 8 / 15 lies above it and gives 1.
    EXPECT_EQ(twipsToPixels(2640), 176);
    EXPECT_EQ(twipsToPixels(15), 1);
    EXPECT_EQ(twipsToPixels(7), 0);
    EXPECT_EQ(twipsToPixels(8), 1);
}

class RuntimeTest : public ::testing::Test, public RuntimeFixture {
protected:
    void TearDown() override { settle(); }
};

TEST_F(RuntimeTest, TheApplicationObject) {
    EXPECT_EQ(runtime.app().path, "/opt/lullabrook");
    EXPECT_EQ(runtime.app().title, "Lullabrook");
    EXPECT_EQ(runtime.app().major, 0);
    EXPECT_EQ(runtime.app().minor, 9);
    EXPECT_EQ(runtime.app().revision, 13);

    // Without a fourth argument the path comes from QCoreApplication, so this needs the
    // application object that main creates before running the tests.
    Runtime own{messageBox, programEnd, shell};
    EXPECT_EQ(own.app().path, QCoreApplication::applicationDirPath().toStdString());
    EXPECT_NE(own.app().path.back(), '/');
    Runtime trailing{messageBox, programEnd, shell, "/opt/lullabrook/"};
    EXPECT_EQ(trailing.app().path, "/opt/lullabrook");
}

TEST_F(RuntimeTest, MsgBoxShowsTheApplicationTitleByDefault) {
    EXPECT_EQ(runtime.msgBox("Unable to Continue, no sound system."), kMsgBoxResultOk);
    runtime.msgBox("Browser unavailable at this time.", MsgBoxStyle::Critical, "Error");
    ASSERT_EQ(messageBox.shown.size(), 2u);
    EXPECT_EQ(messageBox.shown[0].title, "Lullabrook");
    // A call that names no style reaches the service as 0, and Critical as 16; the service sees
    // plain integers.
    EXPECT_EQ(messageBox.shown[0].style, 0);
    EXPECT_EQ(messageBox.shown[1].title, "Error");
    EXPECT_EQ(messageBox.shown[1].style, 16);
}

TEST_F(RuntimeTest, AnUntrappedErrorIsReportedAndEndsTheProgram) {
    TestForm form{runtime, "frmMain", log};
    form.show();
    ::testing::internal::CaptureStderr();
    bool after = false;
    runtime.boundary([&] {
        throw RuntimeError(53, "File not found: 'SoundFiles/rain.wav'");
        after = true;
    });
    const std::string errorOutput = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(after);
    ASSERT_EQ(messageBox.shown.size(), 1u);
    // The box puts a blank line between the number and the description, while stderr gets the same
    // report on a single line ending in a newline.
    EXPECT_EQ(messageBox.shown[0].prompt, "Run-time error '53':\n\nFile not found: 'SoundFiles/rain.wav'");
    EXPECT_EQ(messageBox.shown[0].style, 16);
    EXPECT_EQ(messageBox.shown[0].title, "Lullabrook");
    EXPECT_EQ(errorOutput, "Run-time error '53': File not found: 'SoundFiles/rain.wav'\n");
    EXPECT_EQ(programEnd.statuses, std::vector<int>{1});
    EXPECT_TRUE(runtime.hasEnded());
    EXPECT_EQ(runtime.exitStatus(), 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(log, std::vector<std::string>{"frmMain.Load"}) << "no close request";

    bool ran = false;
    runtime.boundary([&] { ran = true; });
    EXPECT_FALSE(ran) << "no handler runs after the end";
}

TEST_F(RuntimeTest, OtherExceptionsAreReportedAsInternalErrors) {
    ::testing::internal::CaptureStderr();
    runtime.boundary([] { throw std::runtime_error("boom"); });
    ::testing::internal::GetCapturedStderr();
    // An exception without a number of its own is reported as 51, its what() text following
    // "Internal error: ", and ends the program with status 1 like any untrapped error.
    ASSERT_EQ(messageBox.shown.size(), 1u);
    EXPECT_EQ(messageBox.shown[0].prompt, "Run-time error '51':\n\nInternal error: boom");
    EXPECT_EQ(programEnd.statuses, std::vector<int>{1});
}

TEST_F(RuntimeTest, EndProgramClosesEveryWindowWithoutCloseRequestsAndStopsThere) {
    TestForm main{runtime, "frmMain", log};
    TestForm about{runtime, "frmAbout", log};
    main.show();
    about.show();
    bool after = false;
    // endProgram does not return to its caller: the rest of the handler is skipped, and boundary
    // itself returns normally, so the checks below can run. Unlike an error, this end shows no
    // message box.
    runtime.boundary([&] {
        runtime.endProgram(0);
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(log, (std::vector<std::string>{"frmMain.Load", "frmAbout.Load"}));
    EXPECT_TRUE(messageBox.shown.empty());
    EXPECT_EQ(programEnd.statuses, std::vector<int>{0});
    EXPECT_EQ(runtime.exitStatus(), 0);
}

TEST_F(RuntimeTest, AnEndInsideANestedEventLoopStopsTheOuterHandlerToo) {
    // The message box's event loop runs another handler, which ends the
    // program; the handler that opened the box stops when the box returns.
    struct EndingMessageBox : MessageBoxService {
        Runtime* runtime = nullptr;
        int show(const std::string&, int, const std::string&) override {
            // The inner boundary absorbs the end, so show returns an ordinary OK. The outer
            // handler can therefore only be stopped by msgBox once the service has returned.
            runtime->boundary([this] { runtime->endProgram(3); });
            return kMsgBoxResultOk;
        }
    } endingBox;
    Runtime nested{endingBox, programEnd, shell, "/opt/lullabrook"};
    // The runtime takes the box in its constructor and the box needs the runtime, so the pointer
    // can be set only now, before the first message.
    endingBox.runtime = &nested;
    bool after = false;
    nested.boundary([&] {
        nested.msgBox("Hello");
        after = true;
    });
    EXPECT_FALSE(after);
    // Two handlers were cut short, but the end is passed on once, with the status given to
    // endProgram.
    EXPECT_EQ(programEnd.statuses, std::vector<int>{3});
}

// The hook runs once for each handler entered from outside any other, after
// everything that handler set off synchronously and before the tasks that
// waited for it; also when the handler ended the program.
TEST_F(RuntimeTest, OutermostReturnHooksRunAfterEachOutermostHandler) {
    std::vector<std::string> seen;
    const int id = runtime.addOutermostReturnHook([&] { seen.push_back("hook"); });
    runtime.boundary([&] {
        seen.push_back("outer");
        runtime.boundary([&] { seen.push_back("nested"); });
        runtime.deferUntilIdle(this, [&] { seen.push_back("deferred"); });
        seen.push_back("outer again");
    });
    // The nested handler triggers no hook of its own. The second "hook" belongs to the deferred
    // task, which runs as an outermost handler itself after the first one has returned.
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "nested", "outer again", "hook", "deferred", "hook"}));

    seen.clear();
    runtime.removeOutermostReturnHook(id);
    runtime.boundary([&] { seen.push_back("unhooked"); });
    EXPECT_EQ(seen, std::vector<std::string>{"unhooked"});

    seen.clear();
    runtime.addOutermostReturnHook([&] { seen.push_back("hook"); });
    runtime.boundary([&] {
        seen.push_back("ending");
        runtime.endProgram(0);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"ending", "hook"}));
}

// A deferred task runs at once when no handler runs; inside one it waits
// for the outermost handler to return, and a later task of the same owner
// takes the place of the one waiting.
TEST_F(RuntimeTest, ADeferredTaskWaitsOnlyForARunningHandler) {
    std::vector<std::string> seen;
    // Only the address matters, as the owner's identity; the value is never read.
    int owner = 0;
    runtime.deferUntilIdle(&owner, [&] { seen.push_back("at once"); });
    EXPECT_EQ(seen, std::vector<std::string>{"at once"});

    seen.clear();
    runtime.boundary([&] {
        runtime.deferUntilIdle(&owner, [&] { seen.push_back("replaced"); });
        runtime.deferUntilIdle(this, [&] { seen.push_back("other owner"); });
        runtime.deferUntilIdle(&owner, [&] { seen.push_back("latest"); });
        seen.push_back("handler");
    });
    // "latest" comes after "other owner": a replacement drops the waiting task and joins the end
    // of the queue instead of keeping the earlier position.
    EXPECT_EQ(seen, (std::vector<std::string>{"handler", "other owner", "latest"}));
}

class TimerTest : public RuntimeTest {
protected:
    void SetUp() override {
        // The build function must be set before show, which loads the form and thereby creates the
        // timer; the lines after show already use it.
        form.build = [this](TestForm& f) {
            timer = &f.make<Timer>();
            timer->onTimer = [this] { ++ticks; };
        };
        form.show();
        qtimer = timer->findChild<QTimer*>();
        ASSERT_NE(qtimer, nullptr);
    }
    // Declared in the derived fixture, the form is destroyed before the runtime and log of the
    // base that it refers to. The two pointers below are borrowed from it.
    TestForm form{runtime, "frmMain", log};
    Timer* timer = nullptr;
    QTimer* qtimer = nullptr;
    int ticks = 0;
};

TEST_F(TimerTest, IntervalZeroStopsAndANewIntervalStartsANewCount) {
    EXPECT_TRUE(timer->enabled());
    EXPECT_FALSE(qtimer->isActive()) << "enabled with interval 0: not counting";
    timer->setInterval(5000);
    EXPECT_TRUE(qtimer->isActive());
    EXPECT_EQ(qtimer->interval(), 5000);
    // Once the count has run a little, the same interval again starts anew.
    const int started = qtimer->remainingTime();
    ASSERT_TRUE(QTest::qWaitFor([&] { return qtimer->remainingTime() < started - 20; }, 5000));
    const int counted = qtimer->remainingTime();
    timer->setInterval(5000);
    // At least 20 ms had run off by now. Had the repeated interval been ignored, the remaining
    // time could not have risen; a fresh count brings it back to about 5000.
    EXPECT_GT(qtimer->remainingTime(), counted + 10);
    timer->setInterval(0);
    EXPECT_FALSE(qtimer->isActive());
    timer->setInterval(10);
    timer->setEnabled(false);
    EXPECT_FALSE(qtimer->isActive());
    EXPECT_EQ(errorNumberOf([&] { timer->setInterval(65536); }), 380);
    EXPECT_EQ(errorNumberOf([&] { timer->setInterval(-1); }), 380);
    // A refused interval, above 65535 or negative, leaves the previous one in place.
    EXPECT_EQ(timer->interval(), 10);
}

TEST_F(TimerTest, TicksComeThroughTheEventLoop) {
    // This replaces the handler from SetUp, so it has to count the tick itself.
    timer->onTimer = [this] {
        ++ticks;
        timer->setInterval(0);  // as the splash does at its first tick
    };
    timer->setInterval(1);
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return ticks > 0; }, 5000));
    // Stopped by the first tick, and no tick left waiting: there is no
    // second one to wait for.
    EXPECT_FALSE(qtimer->isActive());
    // One more pass through the event loop would deliver a tick that was still queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTest, ATickInsideANestedEventLoopWaitsForTheHandler) {
    int fired = 0;
    // Counts the raw timeouts beside the timer's own handling, which shows that the QTimer keeps
    // firing while onTimer is held back.
    QObject::connect(qtimer, &QTimer::timeout, [&] { ++fired; });
    runtime.boundary([&] {
        timer->setInterval(1);
        // A modal dialog's event loop: the timer fires, the tick waits.
        EXPECT_TRUE(QTest::qWaitFor([&] { return fired >= 2; }, 5000));
        EXPECT_EQ(ticks, 0);
        log.push_back("handler done");
    });
    // At least two timeouts passed during the handler, yet they leave a single tick, delivered
    // before boundary returns.
    EXPECT_EQ(ticks, 1) << "one tick, right after the handler";
    // The connection above refers to a local variable and lasts as long as the QTimer, so the
    // count must stop before the test returns.
    timer->setInterval(0);
}

TEST_F(TimerTest, UnloadStopsTheTimer) {
    timer->setInterval(1);
    // Unloading may delete the QTimer, which would leave the fixture's raw pointer dangling; the
    // QPointer turns null instead.
    const QPointer<QTimer> counting(qtimer);
    form.unload();
    settle();
    // The count has stopped (or the timer has gone with its window), so no
    // tick can come after this.
    EXPECT_TRUE(counting.isNull() || !counting->isActive());
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 0);
}

}  // namespace
