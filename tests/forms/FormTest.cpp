#include "platform/forms/LabelWidget.h"
#include "tests/forms/TestForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace lullabrook;
using namespace lullabrook::test;

namespace {

class FormTest : public ::testing::Test, public RuntimeFixture {
protected:
    void SetUp() override {
        form.build = [](TestForm& f) {
            auto& button = f.make<CommandButton>();
            button.setCaption("&Close");
            // The form's own list lets a test see that the controls exist during Load and are
            // dropped by the unload.
            f.controls.push_back(&button);
        };
    }
    void TearDown() override { settle(); }
    TestForm form{runtime, "frmTest", log};
};

TEST_F(FormTest, ShowLoadsOnceAndRunsLoadInside) {
    form.onLoad = [this] {
        // The controls exist when Form_Load runs.
        EXPECT_EQ(form.controls.size(), 1u);
        // Load runs between two states: the form already counts as loaded, but its window is not
        // shown until the handler has returned.
        EXPECT_TRUE(form.isLoaded());
        EXPECT_FALSE(form.isVisible());
    };
    form.show();
    EXPECT_TRUE(form.isVisible());
    // Neither a repeated show() nor a hide() followed by show() loads again, so the counter stays
    // at 1.
    form.show();
    form.hide();
    form.show();
    EXPECT_EQ(form.loads, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"frmTest.Load"}));
}

TEST_F(FormTest, HideLoadsWithoutShowingAndUnloadDestroysTheWindow) {
    // Called on a form that is not loaded, hide() still loads it and runs Load; only the window
    // stays out of sight.
    form.hide();
    EXPECT_TRUE(form.isLoaded());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.loads, 1);
    // QPointer turns null when Qt destroys the window, so it can be asked after the form has let
    // go of it.
    QPointer<QWidget> window = form.window();
    form.unload();
    EXPECT_FALSE(form.isLoaded());
    EXPECT_TRUE(form.controls.empty());
    settle();
    EXPECT_TRUE(window.isNull());
    form.show();
    // The counter belongs to the TestForm object and is not reset by an unload: one load from
    // hide(), one from this show().
    EXPECT_EQ(form.loads, 2);
    EXPECT_TRUE(form.isVisible());
}

}  // namespace

namespace {

// Leaves form.build unset, so the form has no controls unless the test supplies them.
class FormEventsTest : public ::testing::Test, public RuntimeFixture {
protected:
    void TearDown() override { settle(); }
    TestForm form{runtime, "frmTest", log};
};

TEST_F(FormEventsTest, EveryCloseRequestReachesQueryUnloadThenUnloads) {
    // The first two causes act on the window handed to them; the session end goes through the
    // runtime and ignores it.
    const std::vector<std::pair<const char*, std::function<void(QWidget*)>>> causes = {
        {"close()", [](QWidget* w) { w->close(); }},
        {"window manager",
         [](QWidget* w) {
             QCloseEvent event;
             QApplication::sendEvent(w, &event);
         }},
        {"session end", [this](QWidget*) { runtime.sessionEnding(); }},
    };
    for (const auto& [cause, request] : causes) {
        SCOPED_TRACE(cause);
        log.clear();
        // Every round loads the form anew. The Load entry in the expected log therefore also shows
        // that the round before really unloaded it.
        form.show();
        request(form.window());
        EXPECT_FALSE(form.isLoaded());
        EXPECT_EQ(log, (std::vector<std::string>{"frmTest.Load", "frmTest.QueryUnload"}));
        // Lets the old window be deleted before the next round makes another.
        settle();
    }
}

// At the end of the session the loaded forms get their close requests in
// the order they were made; once one of them ends the program, the rest
// get none.
TEST_F(FormEventsTest, TheSessionsEndClosesTheLoadedFormsInTheOrderTheyWereMade) {
    // The order of construction is form, second, third. Loading third before form makes the two
    // orders differ, so the expected log can only come from the order of construction.
    TestForm second{runtime, "frmSecond", log};
    TestForm third{runtime, "frmThird", log};
    third.show();
    form.show();  // loaded after the third, made before it
    log.clear();
    runtime.sessionEnding();
    EXPECT_EQ(log, (std::vector<std::string>{"frmTest.QueryUnload", "frmThird.QueryUnload"}));
    EXPECT_FALSE(second.isLoaded()) << "an unloaded form is not loaded for its close request";

    // The first session end unloaded both forms, so they have to be loaded again.
    form.show();
    third.show();
    // The recorded program end returns here instead of stopping the process. That frmThird gets no
    // request is thus the runtime's doing.
    form.onQueryUnload = [this] { runtime.endProgram(0); };
    log.clear();
    runtime.sessionEnding();
    EXPECT_EQ(log, std::vector<std::string>{"frmTest.QueryUnload"});
    EXPECT_EQ(programEnd.statuses, std::vector<int>{0});
}

TEST_F(FormEventsTest, AButtonMayUnloadItsOwnWindowFromItsClick) {
    CommandButton* close = nullptr;
    form.build = [&](TestForm& f) {
        close = &f.make<CommandButton>();
        close->setCaption("Close");
        // The handler runs while Qt is still delivering the mouse release to this very button, so
        // its widget has to outlive unload().
        close->onClick = [&] { form.unload(); };
    };
    form.show();
    // Fetched before the click, because close must not be used once the unload has taken the
    // control away.
    QPointer<QWidget> button = close->widget();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(form.isLoaded());
    EXPECT_FALSE(button.isNull()) << "deleted later, not under Qt's feet";
    settle();
    EXPECT_TRUE(button.isNull());
    form.show();  // loads again
    EXPECT_EQ(form.loads, 2);
}

// Nothing can reach a control that the unload took away: the design's
// references to it are empty (error 91 when used, error 9 for a control
// array's member), and its widget, which Qt deletes later, reaches no
// handler.
TEST_F(FormEventsTest, AfterTheUnloadNothingReachesTheFormsControls) {
    // Both live outside the form and are filled by the build callback, so they span the unload and
    // are set again by the next load.
    ControlRef<CommandButton> button;
    ControlArray<Label, 2> labels;
    form.build = [&](TestForm& f) {
        button = f.make<CommandButton>();
        button->onClick = [this] { log.push_back("click"); };
        labels.set(1, f.make<Label>());
        labels(1).onClick = [this] { log.push_back("label click"); };
    };
    form.show();
    ASSERT_TRUE(button);
    // Keeps hold of the widgets themselves, since after the unload they can no longer be reached
    // through the controls.
    QPointer<QPushButton> pushButton = static_cast<QPushButton*>(button->widget());
    QPointer<LabelWidget> labelWidget = static_cast<LabelWidget*>(labels(1).widget());
    // Cleared before the unload, so the empty log expected below also shows that a direct unload()
    // logs no QueryUnload.
    log.clear();
    form.unload();

    EXPECT_FALSE(button);
    const auto errorNumberOf = [](const std::function<void()>& use) {
        try {
            use();
        } catch (const RuntimeError& error) {
            return error.number();
        }
        // No error gives 0, which matches neither 91 nor 9, so a use that goes through fails the
        // test.
        return 0;
    };
    EXPECT_EQ(errorNumberOf([&] { button->setCaption("Close"); }), 91);
    EXPECT_EQ(errorNumberOf([&] { labels(1); }), 9);
    ASSERT_FALSE(pushButton.isNull());
    ASSERT_FALSE(labelWidget.isNull());
    // settle() has not run since the unload, so both widgets still exist and can be clicked
    // although their controls are gone.
    pushButton->click();
    labelWidget->click();
    EXPECT_TRUE(log.empty());

    form.show();
    EXPECT_TRUE(button) << "set again by the next load";
}

TEST_F(FormEventsTest, SetFocusOnAHiddenFormIsError5) {
    // Loads the form without showing it, so the error comes from being hidden and not from being
    // unloaded.
    form.hide();
    try {
        form.setFocus();
        FAIL() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), 5);
    }
}

TEST_F(FormEventsTest, SetFocusGivesTheFirstControlInTabOrderItsFocus) {
    std::vector<CommandButton*> buttons;
    form.build = [&](TestForm& f) {
        for (int i = 0; i < 2; ++i) {
            auto& b = f.make<CommandButton>();
            // Button 0 gets tab index 1 and button 1 gets 0, so the first in tab order is the one
            // made last.
            b.setTabIndex(static_cast<std::int16_t>(1 - i));
            b.onGotFocus = [this, i] { log.push_back("focus " + std::to_string(i)); };
            buttons.push_back(&b);
        }
    };
    form.show();
    runtime.boundary([&] { form.setFocus(); });
    EXPECT_EQ(runtime.focusedControl(), buttons[1]);
    // Only the last entry counts, because the log still holds the Load entry from show().
    EXPECT_EQ(log.back(), "focus 1");
}

// A control's SetFocus brings its window to the front and activates it,
// unless that window is the active one and the last the program asked for.
// Qt learns of an activation only when the window system's answer arrives,
// so a window may still count as active while another one's request is on
// its way: a SetFocus in it then asks again, and the last request wins.
TEST_F(FormEventsTest, SetFocusBringsItsWindowForwardUnlessItIsInFrontAlready) {
    TestForm other{runtime, "frmOther", log};
    CommandButton* button = nullptr;
    form.build = [&](TestForm& f) { button = &f.make<CommandButton>(); };
    other.build = [](TestForm& f) { f.make<CommandButton>(); };
    const auto active = [](TestForm& f) { return QGuiApplication::focusWindow() == f.window()->windowHandle(); };
    // The window system's answers so far are handled first, then it is
    // given up to 5 s for the rest.
    const auto waitUntilActive = [&](TestForm& f) {
        QDeadlineTimer deadline(5000);
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        while (!active(f) && !deadline.hasExpired());
        return active(f);
    };
    struct RaiseCounter : QObject {
        int raises = 0;
        bool eventFilter(QObject* /*watched*/, QEvent* event) override {
            raises += event->type() == QEvent::ZOrderChange ? 1 : 0;
            return false;
        }
    } counter;

    runtime.boundary([&] { form.show(); });
    ASSERT_TRUE(waitUntilActive(form));
    form.window()->installEventFilter(&counter);
    // In front and active: the focus moves without a word to the window system.
    runtime.boundary([&] { button->setFocus(); });
    EXPECT_EQ(counter.raises, 0);

    // The other window is asked for, and before the answer comes, a control
    // of the first takes the focus: the first is asked for again and ends in
    // front.
    runtime.boundary([&] {
        other.show();
        button->setFocus();
    });
    EXPECT_EQ(counter.raises, 1);
    EXPECT_TRUE(waitUntilActive(form));
    EXPECT_FALSE(active(other));
    EXPECT_EQ(runtime.focusedControl(), button);

    // Behind the other window, it comes forward again.
    runtime.boundary([&] { other.setFocus(); });
    ASSERT_TRUE(waitUntilActive(other));
    runtime.boundary([&] { button->setFocus(); });
    EXPECT_EQ(counter.raises, 2);
    EXPECT_TRUE(waitUntilActive(form));
    other.unload();
}

// A form that shows itself from its own Form_Load is still being set up:
// none of its controls gets the program's focus, and no focus-received
// handler runs, until the program asks for the focus. Shown from outside,
// the window takes the focus on its first control at once.
TEST_F(FormEventsTest, ShowingInsideItsOwnLoadRaisesNoFocusEvent) {
    CommandButton* button = nullptr;
    form.build = [&](TestForm& f) {
        button = &f.make<CommandButton>();
        button->onGotFocus = [this] { log.push_back("focus"); };
    };
    form.onLoad = [this] {
        form.show();
        log.push_back("shown");
    };
    // load() runs Load, which calls show() from inside. The log must then hold "shown" with no
    // "focus" before or after it.
    runtime.boundary([&] { form.load(); });  // as the runtime loads the start-up form
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(log, (std::vector<std::string>{"frmTest.Load", "shown"}));
    EXPECT_EQ(runtime.focusedControl(), nullptr);
    // The control is able to take the focus; it only had to be asked for.
    runtime.boundary([&] { button->setFocus(); });
    EXPECT_EQ(log.back(), "focus");

    form.unload();
    // Without this the next load would show the form from inside Load again, and the contrast with
    // a show() from outside would be lost.
    form.onLoad = nullptr;
    log.clear();
    runtime.boundary([&] { form.show(); });
    EXPECT_EQ(log, (std::vector<std::string>{"frmTest.Load", "focus"}));
    // The second load ran the build callback again, so button now points to the new control.
    EXPECT_EQ(runtime.focusedControl(), button);
}

// Tab and Shift+Tab follow the controls' tab positions, not the order in
// which they were made (Qt's own focus chain), and wrap at both ends.
TEST_F(FormEventsTest, TabFollowsTheTabPositionsNotTheOrderOfCreation) {
    std::vector<CommandButton*> buttons;
    form.build = [&](TestForm& f) {
        // Made as 0, 1, 2; in tab order 0, 2, 1.
        const std::int16_t tabIndex[] = {0, 2, 1};
        for (int i = 0; i < 3; ++i) {
            auto& b = f.make<CommandButton>();
            b.setTabIndex(tabIndex[i]);
            b.onGotFocus = [this, i] { log.push_back("focus " + std::to_string(i)); };
            buttons.push_back(&b);
        }
    };
    form.show();
    // Drops the entries from loading and showing, so only the four key presses are compared.
    log.clear();
    // Each key goes to the button that should have the focus by then. Tab leads from 0 to 2, then
    // to 1, then wraps to 0; Shift+Tab wraps back from 0 to 1.
    typeKey(buttons[0]->widget(), Qt::Key_Tab);
    typeKey(buttons[2]->widget(), Qt::Key_Tab);
    typeKey(buttons[1]->widget(), Qt::Key_Tab);
    typeKey(buttons[0]->widget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(log, (std::vector<std::string>{"focus 2", "focus 1", "focus 0", "focus 1"}));
    EXPECT_EQ(runtime.focusedControl(), buttons[1]);
}

// Window designs: borders, sizes in twips, menus outside the client size.
TEST_F(FormEventsTest, DesignsGiveTheirWindowStyleAndClientSize) {
    // The design is filled in before show(), which creates the window from it.
    form.formDesign.border = BorderStyle::FixedSingle;
    form.formDesign.clientWidthTwips = 2640;
    form.formDesign.clientHeightTwips = 4710;
    form.formDesign.startUpPosition = StartUpPosition::CenterScreen;
    form.formDesign.backColor = rgb(224, 224, 224);
    form.build = [](TestForm& f) {
        MenuItem& file = f.addMenu("MenuFile", "&File");
        f.addMenuItem(file, "MenuExit", "&Exit");
    };
    form.show();
    QWidget* window = form.window();
    // At 15 twips to the pixel, 2640 x 4710 twips are 176 x 314 pixels.
    EXPECT_EQ(form.clientArea()->size(), QSize(176, 314));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    auto* menuBar = window->findChild<QMenuBar*>();
    ASSERT_NE(menuBar, nullptr);
    // The client area begins right below the menu bar, so the menu adds to the window's height and
    // takes nothing from the 314 pixels.
    EXPECT_EQ(form.clientArea()->y(), menuBar->height());
    EXPECT_EQ(form.clientArea()->palette().color(form.clientArea()->backgroundRole()), QColor(224, 224, 224));
    const QRect screen = window->screen()->availableGeometry();
    // manhattanLength() adds the horizontal and vertical distances, so being off by 2 pixels each
    // way still passes.
    EXPECT_LE((window->geometry().center() - screen.center()).manhattanLength(), 4);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(FormEventsTest, ADialogWithoutControlBoxHasNoTitleBarAndNoTaskBarEntry) {
    form.formDesign.border = BorderStyle::FixedDialog;
    form.formDesign.controlBox = false;
    form.formDesign.showInTaskbar = false;
    form.formDesign.clientWidthTwips = 7380;
    form.formDesign.clientHeightTwips = 4245;
    form.show();
    const Qt::WindowFlags flags = form.window()->windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    // The mask is needed because Qt::Tool contains the bit of Qt::Window; testing single bits
    // would not tell the two types apart.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(form.clientArea()->size(), QSize(492, 283));

    // A form with an untouched design is the counterpart: it can be resized and is an ordinary
    // window.
    TestForm sizable{runtime, "frmSizable", log};
    sizable.show();
    EXPECT_NE(sizable.window()->minimumSize(), sizable.window()->maximumSize());
    EXPECT_EQ(sizable.window()->windowFlags() & Qt::WindowType_Mask, Qt::Window);
}

TEST_F(FormEventsTest, MenuItemsReportTheirClick) {
    MenuItem* exitItem = nullptr;
    form.build = [&](TestForm& f) {
        MenuItem& file = f.addMenu("MenuFile", "&File");
        exitItem = &f.addMenuItem(file, "MenuExit", "&Exit");
        exitItem->onClick = [this] { log.push_back("exit"); };
    };
    form.show();
    // The ampersand stays in the text, where Qt reads it as the mark of the mnemonic.
    EXPECT_EQ(exitItem->action()->text(), QString("&Exit"));
    exitItem->action()->trigger();
    EXPECT_EQ(log.back(), "exit");
    // Taken before the unload, after which exitItem must not be used; the QAction itself lasts
    // until Qt deletes it.
    QPointer<QAction> action = exitItem->action();
    form.unload();
    ASSERT_FALSE(action.isNull());
    const std::size_t logged = log.size();
    action->trigger();  // the item is gone: nothing runs
    EXPECT_EQ(log.size(), logged);
}

// Key preview: the form sees the keys that yield a character before the
// control with the focus; the control still gets them unless the form
// unloaded itself.
class KeyPreviewTest : public FormEventsTest {
protected:
    void SetUp() override {
        form.formDesign.keyPreview = true;
        form.build = [this](TestForm& f) {
            // Assigned on each load, so the pointer is valid again after a test unloads the form
            // and shows it once more.
            button = &f.make<CommandButton>();
            button->onClick = [this] { log.push_back("click"); };
        };
        form.show();
        log.clear();
    }
    CommandButton* button = nullptr;
};

TEST_F(KeyPreviewTest, OnlyKeysThatYieldACharacterRaiseKeyPress) {
    // Pairs each key with the code KeyPress should report, or -1 where it must not be raised.
    // Key_A is typed without Shift and gives 97, the code of 'a'.
    const std::vector<std::pair<Qt::Key, int>> keys = {
        {Qt::Key_A, 'a'},    {Qt::Key_7, '7'},     {Qt::Key_Space, 32},    {Qt::Key_Return, 13},
        {Qt::Key_Enter, 13}, {Qt::Key_Escape, 27}, {Qt::Key_Backspace, 8}, {Qt::Key_Left, -1},
        {Qt::Key_Down, -1},  {Qt::Key_F1, -1},     {Qt::Key_Shift, -1},    {Qt::Key_Delete, -1},
        {Qt::Key_Tab, -1},
    };
    for (const auto& [key, ascii] : keys) {
        SCOPED_TRACE(keyName(key));
        log.clear();
        typeKey(button->widget(), key);
        // The whole log is compared, so a KeyPress raised twice for one key fails as well.
        const std::vector<std::string> expected =
            ascii < 0 ? std::vector<std::string>{}
                      : std::vector<std::string>{"frmTest.KeyPress " + std::to_string(ascii)};
        std::erase(log, "click");  // Space and Enter may click the button as well
        EXPECT_EQ(log, expected);
    }
}

TEST_F(KeyPreviewTest, AKeyThatUnloadedTheFormGoesNoFurther) {
    typeKey(button->widget(), Qt::Key_Space);
    // The normal course first: the form sees Space, then the button gets it and clicks.
    EXPECT_EQ(log, (std::vector<std::string>{"frmTest.KeyPress 32", "click"}));
    log.clear();
    form.onKeyPress = [this](int) { form.unload(); };
    typeKey(button->widget(), Qt::Key_Space);
    // The same key now stops at the form: its handler has unloaded the button, so no click
    // follows.
    EXPECT_EQ(log, (std::vector<std::string>{"frmTest.KeyPress 32"}));
    EXPECT_FALSE(form.isLoaded());
}

TEST_F(KeyPreviewTest, WithoutPreviewTheFormSeesNoKeys) {
    // The form is loaded afresh with the changed design, and the build callback sets button to the
    // new control.
    form.unload();
    form.formDesign.keyPreview = false;
    form.show();
    log.clear();
    typeKey(button->widget(), Qt::Key_A);
    EXPECT_TRUE(log.empty());
}

}  // namespace
