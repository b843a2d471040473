// How the program's windows present themselves to the desktop: which window
// the About window belongs to, and which title-bar buttons each offers.

#include "AppHarness.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

namespace lullabrook::testing {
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
    h.about().cbClose().widget()->setFocus();
    h.runtime->boundary([&] { h.about().unload(); });
    h.main().menuAbout().action()->trigger();
    check("loaded anew after it was closed");

    // The Instructions window is a window of its own in the task list.
    h.main().menuInstructions().action()->trigger();
    ASSERT_NE(nativeWindow(h.instructions()), nullptr);
    EXPECT_EQ(nativeWindow(h.instructions())->transientParent(), nullptr);
}

}  // namespace
}  // namespace lullabrook::testing
