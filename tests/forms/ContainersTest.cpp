// Frames, images and picture boxes: geometry in twips and what they show.
#include "tests/forms/TestForm.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace lullabrook;
using namespace lullabrook::test;

namespace {

class ContainersTest : public ::testing::Test, public RuntimeFixture {
protected:
    void TearDown() override { settle(); }
    TestForm form{runtime, "frmBoxes", log};
};

TEST_F(ContainersTest, ContainersPlaceAndShowTheirContents) {
    PictureBox* box = nullptr;
    Image* image = nullptr;
    Label* inFrame = nullptr;
    form.build = [&](TestForm& f) {
        box = &f.make<PictureBox>();
        box->setGeometryTwips(0, 0, 7200, 9690);
        auto& frame = f.make<Frame>();
        frame.setGeometryTwips(120, 120, 7080, 4050);
        inFrame = &f.make<Label>(frame.container());
        inFrame->setGeometryTwips(120, 3600, 3975, 255);
        image = &f.make<Image>(frame.container());
        image->setGeometryTwips(120, 240, 2415, 2745);
        QImage logo(32, 32, QImage::Format_ARGB32);
        logo.fill(Qt::white);
        image->setPicture(Picture::fromImages(Picture::Kind::Icon, {logo}));
        image->setStretch(true);
    };
    form.show();
    // The sunken border is two pixels on each side: 476 x 642 inside.
    EXPECT_EQ(box->contents()->geometry(), QRect(2, 2, 476, 642));
    EXPECT_TRUE(box->canTakeFocus());
    EXPECT_EQ(form.tabOrder(), std::vector<Control*>{box});
    // Positions inside a frame count from the frame's top left corner.
    EXPECT_EQ(inFrame->widget()->geometry(), QRect(8, 240, 265, 17));
    EXPECT_EQ(inFrame->widget()->mapTo(form.clientArea(), QPoint(0, 0)), QPoint(16, 248));
    auto* shown = static_cast<QLabel*>(image->widget());
    EXPECT_TRUE(shown->hasScaledContents());
    EXPECT_EQ(shown->size(), QSize(161, 183));
    EXPECT_EQ(shown->pixmap().size(), QSize(32, 32));
    EXPECT_NE(form.hWnd(), 0u);
}

}  // namespace
