// The splash, the menus, the About and Instructions windows, the web-site
// launcher and the two ways the program ends.

#include "tests/app/AppHarness.h"
#include "tests/support/KeyInput.h"
#include "windows/HelpPage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QTest>
#include <QWidget>

namespace lullabrook::test {
namespace {

// Exercises the windows, menus, site launcher and program end through AppHarness, with a fresh
// harness for each scenario. A test calls startUp, which leaves the About window on screen as the
// splash, then acts through menu actions, key events, button clicks or the timer handler. It
// checks the outcome in the windows and in what the harness recorded for sound, shell, message box
// and program end. Calling the timer handler directly inside the runtime's boundary spares a test
// the five-second wait. Since recorders accumulate, tests clear them before the step they want to
// measure.
void tick(AppHarness& h) {
    h.runtime->boundary([&] { h.main().timerSplash().onTimer(); });
}
// Goes through the item's QAction, as a user's choice would, rather than calling a handler. The
// harness argument is not needed for that, and the cast to void keeps compilers from warning about
// it.
void choose(AppHarness& h, MenuItem& item) {
    item.action()->trigger();
    (void)h;
}

TEST(Splash, TheRealTimerHidesTheSplashOnceAfterFiveSeconds) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    ASSERT_TRUE(h.about().isVisible());
    // The macro keeps the event loop running while it polls, so the real timer gets its chance to
    // fire. The 10000 ms are a ceiling, not a fixed delay: the wait stops as soon as the window is
    // hidden.
    QTRY_VERIFY_WITH_TIMEOUT(!h.about().isVisible(), 10000);
    // Hiding is not closing: the window must stay loaded, which is why a later Help About can show
    // it without filling it again.
    EXPECT_TRUE(h.about().isLoaded());
    EXPECT_EQ(h.main().timerSplash().interval(), 0);
}

TEST(Splash, TickHidesAShownSplashAndHelpAboutShowsItAgainWithoutReloading) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    tick(h);
    EXPECT_FALSE(h.about().isVisible());
    EXPECT_EQ(h.main().timerSplash().interval(), 0);
    // A mark that a new load would overwrite.
    h.about().versionLabel().setCaption("kept");
    choose(h, h.main().menuAbout());
    EXPECT_TRUE(h.about().isVisible());
    EXPECT_EQ(h.about().versionLabel().caption(), "kept");
}

TEST(Splash, WhenTheSplashGoesTheMixerHasTheKeyboardAgain) {
    // The splash can go in two ways, hidden by the tick or closed by a key, and focus must return
    // after both. Each pass starts its own program because the first way would use up the splash.
    for (const char* how : {"tick", "key"}) {
        SCOPED_TRACE(how);
        AppHarness h;
        ASSERT_TRUE(h.startUp());
        ASSERT_EQ(h.runtime->focusedControl(), &h.about().closeButton());
        if (std::string(how) == "tick")
            tick(h);
        else
            typeKey(h.about().closeButton().widget(), Qt::Key_Escape);
        EXPECT_FALSE(h.about().isVisible());
        // The focus is back on the scroll bar that had it, Light Rain's.
        EXPECT_EQ(h.focusedVolume(), 2);
        // The bold title has to follow the focus, so it names the same channel, 2.
        EXPECT_EQ(h.boldTitles(), "2");
        h.sound.clearCalls();
        // A real key press proves that the widget receives keyboard input, beyond the runtime
        // merely reporting the focus there.
        typeKey(h.volume(2).widget(), Qt::Key_Right);
        EXPECT_EQ(h.volume(2).value(), -12);
    }
}

TEST(Splash, SplashClosedBeforeTheTickStaysAwayAndComesBackFilled) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    h.about().closeButton().click();
    EXPECT_FALSE(h.about().isLoaded());
    tick(h);
    // Hiding a closed window loads it again, unseen.
    EXPECT_TRUE(h.about().isLoaded());
    EXPECT_FALSE(h.about().isVisible());
    // A tick that arrives after the user has closed the splash must not raise an error message.
    EXPECT_TRUE(h.messageBox.shown.empty());
    choose(h, h.main().menuAbout());
    EXPECT_TRUE(h.about().isVisible());
    // Closing discarded the first load, so correct captions here show that the labels were filled
    // a second time.
    EXPECT_EQ(h.about().versionLabel().caption(), "Version 0.9.13");
    EXPECT_EQ(h.about().productNameLabel().caption(), "Lullabrook");
}

TEST(Splash, AboutReopenedThroughTheMenuBeforeTheTickIsHiddenByIt) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    h.about().closeButton().click();
    choose(h, h.main().menuAbout());
    ASSERT_TRUE(h.about().isVisible());
    // The splash and the Help About window are the same object, and closing it does not cancel the
    // pending tick. The handler therefore hides the window even though the user has just opened it
    // from the menu.
    tick(h);
    EXPECT_FALSE(h.about().isVisible());
}

TEST(About, CharacterKeysCloseItOtherKeysDoNot) {
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    };
    // Ctrl with a letter yields a control character and closes the window;
    // Alt (or the logo key) with a letter yields none and leaves it open.
    const Key keys[] = {{Qt::Key_A, Qt::NoModifier, true},         {Qt::Key_5, Qt::NoModifier, true},
                        {Qt::Key_Space, Qt::NoModifier, true},     {Qt::Key_Return, Qt::NoModifier, true},
                        {Qt::Key_Enter, Qt::KeypadModifier, true}, {Qt::Key_Escape, Qt::NoModifier, true},
                        {Qt::Key_Backspace, Qt::NoModifier, true}, {Qt::Key_A, Qt::ControlModifier, true},
                        {Qt::Key_A, Qt::ShiftModifier, true},      {Qt::Key_A, Qt::AltModifier, false},
                        {Qt::Key_V, Qt::AltModifier, false},       {Qt::Key_A, Qt::MetaModifier, false},
                        {Qt::Key_Left, Qt::NoModifier, false},     {Qt::Key_F5, Qt::NoModifier, false},
                        {Qt::Key_Shift, Qt::NoModifier, false}};
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    for (const Key& k : keys) {
        SCOPED_TRACE(QKeySequence(QKeyCombination(k.modifiers, k.key)).toString().toStdString());
        // The previous key may have unloaded the window, so every pass shows it again and puts the
        // focus back before typing.
        h.about().show();
        h.about().closeButton().setFocus();
        typeKey(h.about().closeButton().widget(), k.key, k.modifiers);
        // The test asks for loaded rather than visible, because a closing key unloads the window
        // while a tick only hides it. For example, A expects isLoaded to be false, and Alt+A
        // expects true.
        EXPECT_EQ(h.about().isLoaded(), !k.closes);
    }
    // No key in the table, Alt+V included, may have launched the web site.
    EXPECT_TRUE(h.shell.addresses.empty());
    // Closing the splash by a key leaves the timer's later tick harmless.
    tick(h);
    EXPECT_FALSE(h.runtime->hasEnded());
}

TEST(Menus, HelpItemsShowOneWindowEach) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    choose(h, h.main().menuInstructions());
    QWidget* first = h.instructions().window();
    ASSERT_NE(first, nullptr);
    choose(h, h.main().menuInstructions());
    // The same widget pointer shows that a second choice reuses the open window instead of
    // building another.
    EXPECT_EQ(h.instructions().window(), first);
    EXPECT_TRUE(h.instructions().isVisible());
    EXPECT_EQ(h.instructions().clientArea()->size(), QSize(480, 684));
    EXPECT_EQ(h.runtime->focusedControl(), &h.instructions().picture());
    EXPECT_EQ(h.instructions().window()->windowTitle().toStdString(), "Lullabrook Instructions");

    // Resizing moves nothing.
    const QPoint closeAt = h.instructions().closeButton().widget()->pos();
    h.instructions().window()->resize(h.instructions().window()->size() + QSize(200, 100));
    EXPECT_EQ(h.instructions().closeButton().widget()->pos(), closeAt);

    h.instructions().closeButton().click();
    EXPECT_FALSE(h.instructions().isLoaded());
    choose(h, h.main().menuInstructions());
    EXPECT_TRUE(h.instructions().isVisible());
}

TEST(Instructions, TabGoesPictureVisitCloseAndSpacePressesTheButton) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    choose(h, h.main().menuInstructions());
    FrmInstructions& w = h.instructions();
    ASSERT_EQ(h.runtime->focusedControl(), &w.picture());
    typeKey(w.picture().widget(), Qt::Key_Tab);
    EXPECT_EQ(h.runtime->focusedControl(), &w.visitButton());
    // Space must launch the site without moving the focus, since the next Tab starts from this
    // same button.
    typeKey(w.visitButton().widget(), Qt::Key_Space);
    EXPECT_EQ(h.shell.addresses, std::vector<std::string>{"lullabrook.example"});
    EXPECT_TRUE(w.isVisible());
    typeKey(w.visitButton().widget(), Qt::Key_Tab);
    EXPECT_EQ(h.runtime->focusedControl(), &w.closeButton());
    typeKey(w.closeButton().widget(), Qt::Key_Tab);
    EXPECT_EQ(h.runtime->focusedControl(), &w.picture());
}

// Return, Enter and Space click the command button that has the focus; on
// the picture Return does nothing.
TEST(Instructions, ReturnEnterAndSpaceClickTheFocusedButton) {
    const std::pair<Qt::Key, Qt::KeyboardModifiers> clickKeys[] = {
        {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, Qt::NoModifier}};
    for (const auto& [key, modifiers] : clickKeys) {
        SCOPED_TRACE(QKeySequence(QKeyCombination(modifiers, key)).toString().toStdString());
        // A new harness for each key is needed because the last step closes the window and the
        // recorded addresses add up.
        AppHarness h;
        ASSERT_TRUE(h.startUp());
        choose(h, h.main().menuInstructions());
        FrmInstructions& w = h.instructions();
        ASSERT_EQ(h.runtime->focusedControl(), &w.picture());
        // The picture is the counter-check: Return there must not fall through to either button.
        typeKey(w.picture().widget(), Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(h.shell.addresses.empty()) << "Return on the picture did something";

        w.visitButton().setFocus();
        typeKey(w.visitButton().widget(), key, modifiers);
        EXPECT_EQ(h.shell.addresses, std::vector<std::string>{"lullabrook.example"});
        EXPECT_TRUE(w.isVisible());

        w.closeButton().setFocus();
        typeKey(w.closeButton().widget(), key, modifiers);
        EXPECT_FALSE(w.isLoaded());
        // The count is still 1, so the key that closed the window did not also launch the site
        // again.
        EXPECT_EQ(h.shell.addresses.size(), 1u);
        EXPECT_TRUE(h.messageBox.shown.empty());
    }
}

TEST(HelpPage, ShowsTheSectionsAndTheMixerInItsFrame) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    choose(h, h.main().menuInstructions());
    const QImage page = h.instructions().helpPage().render();
    ASSERT_EQ(page.size(), QSize(HelpPage::kWidth, HelpPage::kHeight));
    // The outermost pixels are left for the picture box's own colour.
    EXPECT_EQ(qAlpha(page.pixel(0, 300)), 0);
    EXPECT_EQ(qAlpha(page.pixel(HelpPage::kWidth - 1, 300)), 0);
    // The purple frame, 2 pixels wide, at its corners.
    const QRgb purple = qRgb(156, 4, 156);
    EXPECT_EQ(page.pixel(HelpPage::kFrameLeft, HelpPage::kFrameTop), purple);
    EXPECT_EQ(page.pixel(HelpPage::kFrameLeft + 1, HelpPage::kFrameTop + 200), purple);
    // The right and bottom bounds are exclusive, so the last purple pixel lies one before each.
    EXPECT_EQ(page.pixel(HelpPage::kFrameRight - 1, HelpPage::kFrameBottom - 1), purple);
    // Inside the frame the mixer's example: green titles for channels 0, 2, 4.
    int green = 0;
    // Scans a strip 58 pixels wide just inside the left frame and adds 1 for each pixel that is
    // exactly the title green; blended edge pixels do not count.
    for (int y = HelpPage::kFrameTop + 2; y < HelpPage::kFrameBottom - 2; ++y)
        for (int x = HelpPage::kFrameLeft + 2; x < HelpPage::kFrameLeft + 60; ++x)
            green += page.pixel(x, y) == qRgb(144, 192, 144);
    // The product is 900, so the three titles must average more than 300 exact green pixels each.
    EXPECT_GT(green, 3 * 15 * 20);
    const auto sections = HelpPage::sections();
    EXPECT_NE(sections.front().text.find("Light Rain"), std::string::npos);
    std::vector<std::string> headings;
    // Sections without a heading are skipped, so the comparison fixes the headings and their
    // order, not the number of sections.
    for (const auto& s : sections)
        if (!s.heading.empty())
            headings.push_back(s.heading);
    EXPECT_EQ(headings, (std::vector<std::string>{"Turn on Sounds", "Turn off Sound", "Turn Off All Sounds",
                                                  "Example"}));
}

struct LaunchCase {
    std::int32_t result;
    bool failureShown;
};

class Launcher : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(Launcher, ReportsFailureOnlyForResultsOf32OrLessAndLeavesTheWindowOpen) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    h.shell.result = GetParam().result;
    choose(h, h.main().menuInstructions());
    // Both windows have a visit button and must report alike. The message list is cleared before
    // each click so that one button's error cannot pass for the other's.
    for (CommandButton* visit : {&h.about().visitButton(), &h.instructions().visitButton()}) {
        h.messageBox.shown.clear();
        visit->click();
        if (GetParam().failureShown) {
            // This has to be an ASSERT, because the lines below index the first message.
            ASSERT_EQ(h.messageBox.shown.size(), 1u);
            EXPECT_EQ(h.messageBox.shown[0].prompt, "Browser unavailable at this time.");
            EXPECT_EQ(h.messageBox.shown[0].style, 16);
            EXPECT_EQ(h.messageBox.shown[0].title, "Error");
        } else {
            EXPECT_TRUE(h.messageBox.shown.empty());
        }
    }
    EXPECT_TRUE(h.about().isVisible());
    EXPECT_TRUE(h.instructions().isVisible());
    // Both attempts are recorded whatever the result, since a failed launch has still been tried.
    EXPECT_EQ(h.shell.addresses, (std::vector<std::string>{"lullabrook.example", "lullabrook.example"}));
    // Each click is one launch.
    h.about().visitButton().click();
    h.about().visitButton().click();
    // Two launches from the loop and two from here make four.
    EXPECT_EQ(h.shell.addresses.size(), 4u);
    EXPECT_FALSE(h.runtime->hasEnded());
}

// 32 and 33 sit on either side of the limit. 0 and -5 lie well below it, and -5 would pass for a
// success if the result were compared as unsigned.
INSTANTIATE_TEST_SUITE_P(ShellResults, Launcher,
                         ::testing::Values(LaunchCase{32, true}, LaunchCase{33, false}, LaunchCase{0, true},
                                           LaunchCase{-5, true}),
                         [](const auto& info) {
                             // GoogleTest allows no minus sign in a test name, so -5 becomes
                             // "minus5".
                             const std::int32_t r = info.param.result;
                             return (r < 0 ? "minus" + std::to_string(-r) : std::to_string(r));
                         });

TEST(Ending, ExitEndsAtOnceWithoutTouchingTheChannels) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    h.sound.clearCalls();
    choose(h, h.main().menuExit());
    EXPECT_TRUE(h.runtime->hasEnded());
    // Comparing the whole list also proves that the program ended only once.
    EXPECT_EQ(h.programEnd.statuses, std::vector<int>{0});
    EXPECT_TRUE(h.sound.calls().empty());
}

TEST(Ending, ClosingTheMixerStopsAndRewindsEveryChannelInOrderThenEnds) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());  // the splash is still up
    h.volume(7).setValue(-3);
    // Cleared after the volume change, so that only the calls made by closing remain.
    h.sound.clearCalls();
    h.main().window()->close();
    std::vector<std::string> expected;
    // The calls must interleave by channel: stop 0, rewind 0, stop 1, rewind 1 and so on. Every
    // channel is included, whether or not it was playing.
    for (int i = 0; i < kChannelCount; ++i) {
        expected.push_back("stop " + std::to_string(i));
        expected.push_back("rewind " + std::to_string(i));
    }
    EXPECT_EQ(h.sound.calls(), expected);
    EXPECT_EQ(h.programEnd.statuses, std::vector<int>{0});
    for (int i = 0; i < kChannelCount; ++i)
        EXPECT_FALSE(h.sound.buffer(static_cast<std::size_t>(i)).playing);
}

}  // namespace
}  // namespace lullabrook::test
