// The focus cue of the scroll bars: the one the arrow keys move shows it,
// the others do not, and the cue moves nothing.
#include "tests/forms/TestForm.h"

#include <QImage>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace lullabrook;
using namespace lullabrook::test;

namespace {

class FocusCueTest : public ::testing::Test, public RuntimeFixture {
protected:
    // The cue depends on the focus, so the window has to be active before a test body runs. A
    // failed ASSERT here makes gtest skip the body.
    void SetUp() override {
        form.build = [this](TestForm& f) {
            for (int i = 0; i < 2; ++i) {
                auto& bar = f.make<HScrollBar>();
                // At 15 twips to the pixel each bar is 78 x 25 pixels.
                bar.setGeometryTwips(1455, 360 * (i + 1), 1170, 375);
                bar.setMin(-20);
                bar.setMax(0);
                bar.setValue(-13);
                bar.setTabIndex(static_cast<std::int16_t>(i));
                bars.push_back(&bar);
            }
        };
        form.show();
        QWindow* window = form.window()->windowHandle();
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void TearDown() override { settle(); }

    // Pixels along the scroll bar's edge, 1 pixel in, that have the
    // highlight colour.
    int highlightedEdgePixels(int i) const {
        QWidget* widget = bars[static_cast<std::size_t>(i)]->widget();
        // grab() renders this widget alone, so the other bar's cue cannot leak into the count.
        const QImage image = widget->grab().toImage();
        const QColor highlight = widget->palette().color(QPalette::Highlight);
        int count = 0;
        // The rows at y = 1 and height - 2 are counted first, then the columns at x = 1 and width
        // - 2. The four pixels where they cross count twice.
        for (int x = 0; x < image.width(); ++x)
            for (int y : {1, image.height() - 2})
                count += QColor(image.pixel(x, y)) == highlight;
        for (int y = 0; y < image.height(); ++y)
            for (int x : {1, image.width() - 2})
                count += QColor(image.pixel(x, y)) == highlight;
        return count;
    }

    TestForm form{runtime, "frmBars", log};
    std::vector<HScrollBar*> bars;
};

TEST_F(FocusCueTest, OnlyTheFocusedScrollBarShowsTheCueAndItFollowsTab) {
    const QRect before = bars[1]->widget()->geometry();
    runtime.boundary([&] { bars[0]->setFocus(); });
    // For 78 x 25 pixels this is 206, so the cue needs more than 103 matching pixels and may have
    // gaps.
    const int perimeter = 2 * (before.width() + before.height());
    EXPECT_GT(highlightedEdgePixels(0), perimeter / 2) << "no cue on the focused scroll bar";
    EXPECT_EQ(highlightedEdgePixels(1), 0);

    // The key goes to the window, not to a bar, so Qt hands it to whichever widget has the focus.
    QTest::keyClick(form.window()->windowHandle(), Qt::Key_Tab);
    ASSERT_EQ(runtime.focusedControl(), bars[1]);
    EXPECT_EQ(highlightedEdgePixels(0), 0) << "the cue stayed behind";
    EXPECT_GT(highlightedEdgePixels(1), perimeter / 2);
    EXPECT_EQ(bars[1]->widget()->geometry(), before);
}

}  // namespace
