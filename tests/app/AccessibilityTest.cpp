// What assistive technology reads from the running program through Qt's
// accessibility interfaces (the same ones the AT-SPI bridge serves): the
// windows' roles and names, the volume scroll bars' value texts, the titles'
// playing state, and the press action that switches a channel.

#include "tests/app/AppHarness.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QWidget>

namespace lullabrook::test {
namespace {

QAccessibleInterface* accessibleOf(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    EXPECT_NE(iface, nullptr);
    return iface;
}
std::string text(QAccessibleInterface* iface, QAccessible::Text which) {
    return iface->text(which).toStdString();
}

TEST(Accessibility, EachWindowHasItsRoleAndAName) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    h.main().menuInstructions().action()->trigger();
    struct Case {
        Form* form;
        QAccessible::Role role;
        const char* name;
    };
    for (const Case& c : {Case{&h.main(), QAccessible::Window, "lullabrook.example"},
                          Case{&h.about(), QAccessible::Dialog, "About Lullabrook"},
                          Case{&h.instructions(), QAccessible::Window, "Lullabrook Instructions"}}) {
        SCOPED_TRACE(c.form->name());
        QAccessibleInterface* window = accessibleOf(c.form->window());
        EXPECT_EQ(window->role(), c.role);
        EXPECT_EQ(text(window, QAccessible::Name), c.name);
    }
    // The About window's caption stays empty, as designed; its frame is a
    // group of controls, not a window of its own.
    EXPECT_TRUE(h.about().window()->windowTitle().isEmpty());
    QWidget* frame = h.about().clientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).front();
    EXPECT_EQ(accessibleOf(frame)->role(), QAccessible::Grouping);
}

// Each step is read as its level in words (1.5 dB per step below full
// volume) and whether the channel plays, the off position as "Off". There is
// no numeric value for a screen reader to read in place of the words.
TEST(Accessibility, VolumeScrollBarsSayTheirLevelInWords) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    QAccessibleInterface* bar = accessibleOf(h.volume(9).widget());
    EXPECT_EQ(bar->role(), QAccessible::ScrollBar);
    EXPECT_EQ(text(bar, QAccessible::Name), "Volume of White Noise");
    EXPECT_EQ(bar->valueInterface(), nullptr);

    const std::pair<std::int16_t, const char*> steps[] = {{-20, "Off"},
                                                          {-19, "-28.5 dB, playing"},
                                                          {-13, "-19.5 dB, playing"},
                                                          {-12, "-18 dB, playing"},
                                                          {-1, "-1.5 dB, playing"},
                                                          {0, "0 dB, playing"}};
    for (const auto& [step, expected] : steps) {
        SCOPED_TRACE(step);
        h.runtime->boundary([&] { h.volume(9).setValue(step); });
        EXPECT_EQ(text(bar, QAccessible::Value), expected);
        // Qt's AT-SPI bridge has no value text of its own; the description
        // carries it there.
        EXPECT_EQ(text(bar, QAccessible::Description), expected);
    }
}

// A title says whether its channel plays and can be pressed like a click;
// it still never takes the keyboard focus.
TEST(Accessibility, TitlesTellThePlayingStateAndPressLikeAClick) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    QAccessibleInterface* rain = accessibleOf(h.title(2).widget());
    QAccessibleInterface* noise = accessibleOf(h.title(9).widget());
    EXPECT_EQ(noise->role(), QAccessible::Button);
    EXPECT_EQ(text(noise, QAccessible::Name), "White Noise");
    EXPECT_EQ(text(rain, QAccessible::Description), "Playing");
    EXPECT_EQ(text(noise, QAccessible::Description), "Off");
    EXPECT_FALSE(noise->state().focusable);

    QAccessibleActionInterface* press = noise->actionInterface();
    ASSERT_NE(press, nullptr);
    ASSERT_TRUE(press->actionNames().contains(QAccessibleActionInterface::pressAction()));
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(h.sound.buffer(9).playing);
    EXPECT_EQ(h.volume(9).value(), -13);
    EXPECT_EQ(text(noise, QAccessible::Description), "Playing");
    EXPECT_EQ(h.greenTitles(), "2,9");
    // The click's focus move goes to the scroll bar, as after a mouse click.
    EXPECT_EQ(h.focusedVolume(), 9);
    EXPECT_NE(QApplication::focusWidget(), h.title(9).widget());

    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(h.sound.buffer(9).playing);
    EXPECT_EQ(text(noise, QAccessible::Description), "Off");

    // The headers have nothing to press.
    QAccessibleInterface* header = accessibleOf(h.main().clientArea()->findChildren<QWidget*>().front());
    EXPECT_EQ(header->role(), QAccessible::StaticText);
    EXPECT_EQ(text(header, QAccessible::Name), "Sound");
}

// A press runs the title's click through the program's error boundary: a
// failing buffer operation is reported and ends the program, as after a
// mouse click.
TEST(Accessibility, AFailureInAPressedTitlesClickIsReportedAndEndsTheProgram) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    h.sound.onCall = [](const std::string& call) {
        if (call.rfind("play 9", 0) == 0)
            throw RuntimeError(ErrorNumber::DeviceUnavailable, "the device has gone away");
    };
    QAccessibleInterface* noise = accessibleOf(h.title(9).widget());
    noise->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(h.runtime->hasEnded());
    EXPECT_EQ(h.programEnd.statuses, std::vector<int>{1});
    ASSERT_EQ(h.messageBox.shown.size(), 1u);
    EXPECT_NE(h.messageBox.shown[0].prompt.find("the device has gone away"), std::string::npos);
}

}  // namespace
}  // namespace lullabrook::test
