// How the program's windows present themselves to the desktop: which window
// the About window belongs to, and the title bar the program draws where the
// desktop leaves it to the program.

#include "platform/forms/FormWindow.h"
#include "platform/forms/TitleBar.h"
#include "platform/forms/WindowDecorations.h"
#include "tests/app/AppHarness.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace lullabrook::test {
namespace {

QWindow* nativeWindow(Form& form) {
    return form.window() ? form.window()->windowHandle() : nullptr;
}

// The About window belongs to the mixer, so that a desktop places it over the
// mixer and leaves it out of its task list, whether it shows as the splash,
// again after the splash, or after it was closed and loaded anew. It stays a
// window of its own, not a part of the mixer's.
TEST(Desktop, TheAboutWindowBelongsToTheMixerEachTimeItShows) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(h.about().isVisible());
        QWidget* about = h.about().window();
        EXPECT_TRUE(about->isWindow());
        EXPECT_EQ(about->parentWidget(), nullptr);
        ASSERT_NE(nativeWindow(h.about()), nullptr);
        EXPECT_EQ(nativeWindow(h.about())->transientParent(), nativeWindow(h.main()));
    };
    check("as the splash");
    h.runtime->boundary([&] { h.main().timerSplash().onTimer(); });
    h.main().menuAbout().action()->trigger();
    check("from Help > About after the splash");
    h.about().closeButton().widget()->setFocus();
    h.runtime->boundary([&] { h.about().unload(); });
    h.main().menuAbout().action()->trigger();
    check("loaded anew after it was closed");

    // The Instructions window is a window of its own in the task list.
    h.main().menuInstructions().action()->trigger();
    ASSERT_NE(nativeWindow(h.instructions()), nullptr);
    EXPECT_EQ(nativeWindow(h.instructions())->transientParent(), nullptr);
}

}  // namespace
}  // namespace lullabrook::test

namespace lullabrook::test {
namespace {

// Where the desktop leaves the title bars to the program (a Wayland
// compositor without server-side decorations), the mixer's title bar offers
// only the buttons a fixed-size window has, minimise and close, and leaves
// the caption the rest of the width; its close button is the window's close
// request. The About window keeps no title bar, and the resizable
// Instructions window keeps the one Qt draws.
TEST(Desktop, WhereTheProgramDrawsTheTitleBarTheMixerShowsItsCaptionAndOnlyItsButtons) {
    struct Override {
        Override() { WindowDecorations::overrideForTests(true); }
        ~Override() { WindowDecorations::overrideForTests(std::nullopt); }
    } formsDrawTitleBars;
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    auto* mixer = static_cast<FormWindow*>(h.main().window());
    ASSERT_NE(mixer->titleBar(), nullptr) << "the mixer has no title bar of the program's";
    EXPECT_TRUE(mixer->windowFlags().testFlag(Qt::FramelessWindowHint));
    std::vector<std::string> buttons;
    for (const QToolButton* button : mixer->titleBar()->findChildren<QToolButton*>())
        buttons.push_back(button->accessibleName().toStdString());
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (std::vector<std::string>{"Close", "Minimise"}));
    const QFontMetrics metrics(mixer->titleBar()->font());
    EXPECT_LE(metrics.horizontalAdvance(mixer->windowTitle()), mixer->titleBar()->captionRect().width())
        << "the caption \"" << mixer->windowTitle().toStdString() << "\" does not fit";
    EXPECT_EQ(mixer->clientArea()->size(), QSize(176, 314)) << "the title bar took room from the client area";

    EXPECT_EQ(static_cast<FormWindow*>(h.about().window())->titleBar(), nullptr);
    h.main().menuInstructions().action()->trigger();
    EXPECT_EQ(static_cast<FormWindow*>(h.instructions().window())->titleBar(), nullptr);

    QToolButton* close = mixer->titleBar()->findChild<QToolButton*>("Close");
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(h.runtime->hasEnded()) << "the title bar's close button did not close the mixer";
    EXPECT_EQ(h.programEnd.statuses, std::vector<int>{0});
}

}  // namespace
}  // namespace lullabrook::test
