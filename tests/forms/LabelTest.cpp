// Labels: back colour, bold, auto size, pointer, click and mouse-move events.
#include "platform/forms/LabelWidget.h"
#include "tests/forms/TestForm.h"
#include "tests/support/IconBuilder.h"

#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace lullabrook;
using namespace lullabrook::test;

namespace {

// Shows a form with one label whose click and move handlers write to the log. The log is cleared
// after show(), so tests compare mouse events only.
class LabelTest : public ::testing::Test, public RuntimeFixture {
protected:
    void SetUp() override {
        form.build = [this](TestForm& f) {
            label = &f.make<Label>();
            // In pixels this is a label of 96 x 25 at (1, 24), so the mouse tests' point (10, 10)
            // lies inside it and (500, 10) outside.
            label->setGeometryTwips(15, 360, 1440, 375);
            label->setCaption("soundtitle");
            label->onClick = [this] { log.push_back("click"); };
            label->onMouseMove = [this] { log.push_back("move"); };
        };
        form.show();
        log.clear();
    }
    void TearDown() override { settle(); }
    QWidget* widget() const { return label->widget(); }

    TestForm form{runtime, "frmLabels", log};
    Label* label = nullptr;
};

TEST_F(LabelTest, BackColorReadsBackExactlyAsSet) {
    // A system colour reads back as the system value, not as the RGB colour it stands for, while
    // the widget's palette holds the actual colour.
    EXPECT_EQ(label->backColor(), SystemColor::ButtonFace);
    EXPECT_EQ(widget()->palette().color(widget()->backgroundRole()),
              QApplication::palette().color(QPalette::Button));
    label->setBackColor(rgb(144, 192, 144));
    // 144 is 0x90 and 192 is 0xC0.
    EXPECT_EQ(label->backColor(), 0x0090C090u);
    EXPECT_EQ(widget()->palette().color(widget()->backgroundRole()), QColor(144, 192, 144));
    label->setBackColor(SystemColor::ButtonFace);
    EXPECT_EQ(label->backColor(), SystemColor::ButtonFace);
}

TEST_F(LabelTest, FontBoldChangesOnlyTheWeight) {
    label->setFont({"Comic Sans MS", 9.75, false});
    EXPECT_FALSE(label->fontBold());
    label->setFontBold(true);
    EXPECT_TRUE(label->fontBold());
    EXPECT_DOUBLE_EQ(widget()->font().pointSizeF(), 9.75);
    EXPECT_EQ(widget()->font().family(), QString("Comic Sans MS"));
    // The font keeps the family it was asked for; Qt's substitution table names the one to draw
    // with. Lower case makes the comparison independent of how the name is stored.
    EXPECT_EQ(QFont::substitute("Comic Sans MS").toLower(), QString("comic neue"));
}

// Mouse events as Qt delivers them; a double click comes as press,
// release, double-click, release.
void send(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
          Qt::MouseButtons held = Qt::NoButton) {
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST_F(LabelTest, ADoubleClickIsOneClick) {
    const QPoint inside(10, 10);
    // As in Qt, a press lists its own button among those held, and a release no longer does.
    send(widget(), QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
    send(widget(), QEvent::MouseButtonRelease, inside);
    // Takes the place of the second press, so the release after it must not count as another
    // click.
    send(widget(), QEvent::MouseButtonDblClick, inside, Qt::LeftButton, Qt::LeftButton);
    send(widget(), QEvent::MouseButtonRelease, inside);
    EXPECT_EQ(log, (std::vector<std::string>{"click"}));
    log.clear();
    send(widget(), QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
    // Qt sends the release to the widget that was pressed, even when the pointer has left it, so
    // the label has to check the position itself.
    send(widget(), QEvent::MouseButtonRelease, QPoint(500, 10));  // released outside
    send(widget(), QEvent::MouseButtonPress, inside, Qt::RightButton, Qt::RightButton);
    send(widget(), QEvent::MouseButtonRelease, inside, Qt::RightButton);
    EXPECT_TRUE(log.empty());
}

TEST_F(LabelTest, MouseMoveIsReportedOnlyWithoutAButtonHeld) {
    send(widget(), QEvent::MouseMove, QPoint(5, 5), Qt::NoButton);
    send(widget(), QEvent::MouseMove, QPoint(6, 5), Qt::NoButton);
    // The left button is held during this third move, so only the first two are logged.
    send(widget(), QEvent::MouseMove, QPoint(8, 5), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(log, (std::vector<std::string>{"move", "move"}));
    // Without mouse tracking Qt sends moves only while a button is held, which are the very ones
    // the label does not report.
    EXPECT_TRUE(widget()->hasMouseTracking());
}

TEST_F(LabelTest, AutoSizeKeepsTheRightEdgeOfARightAlignedLabel) {
    label->setGeometryTwips(3165, 1200, 2925, 510);  // right edge at 6090 twips, 406 pixels
    label->setAlignment(Alignment::Right);
    label->setAutoSize(true);
    label->setCaption("Lullabrook");
    const QRect first = widget()->geometry();
    // 3165 twips are 211 pixels and 2925 are 195, together 406. A new caption changes the width,
    // so x has to shift to keep this sum.
    EXPECT_EQ(first.x() + first.width(), 406);
    label->setCaption("Lullabrook, a longer caption");
    EXPECT_GT(widget()->width(), first.width());
    EXPECT_EQ(widget()->x() + widget()->width(), 406);

    label->setAlignment(Alignment::Left);
    // Read after the change of alignment: from here on the left edge is the one that stays, and
    // the right edge moves with the caption.
    const int left = widget()->x();
    label->setCaption("short");
    EXPECT_EQ(widget()->x(), left);
}

TEST_F(LabelTest, MouseIconBecomesThePointerWithItsHotSpot) {
    QTemporaryDir dir;
    QFile file(dir.filePath("h_point.cur"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(iconFile({{32, QPoint(12, 1)}}, true));
    // Closing writes out what QFile still buffers, which has to happen before loadPicture opens
    // the file by its path.
    file.close();
    label->setMouseIcon(loadPicture(file.fileName().toStdString()));
    EXPECT_EQ(widget()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(widget()->cursor().hotSpot(), QPoint(12, 1));
}

}  // namespace
