/*
 * Lays out the mixer window and creates its controls, leaving them without behaviour: captions are
 * placeholders, scroll bars have an empty range and no handler is attached. Derived classes supply
 * the rest once the controls exist, the main form by extending createControls() and the preview by
 * setting values after loading. Positions are in twips, 15 to the pixel at the usual 96 dots per
 * inch, and the rows are computed from the channel index.
 */
#include "app/MixerWindowDesign.h"

#include "product/Product.h"
#include "windows/WebSiteLauncher.h"

#include <QString>

namespace lullabrook {

namespace {

constexpr Color kWindowGrey = rgb(224, 224, 224);
constexpr int kRowPitchTwips = 360;   // rows are 360 apart ...
constexpr int kRowHeightTwips = 375;  // ... but 375 high, so each overlaps the next by a pixel
const FontSpec kHeaderFont{"Comic Sans MS", 9.75, true};
const FontSpec kTitleFont{"Comic Sans MS", 9.75, false};

}  // namespace

MixerWindowDesign::MixerWindowDesign(Runtime& runtime, std::string name) : Form(runtime, std::move(name)) {}

// Static and separate from the design because the preview also paints this text into its
// hand-drawn title bar.
std::string MixerWindowDesign::windowCaption() {
    return QString::fromStdString(std::string(productHostName())).toLower().toStdString();
}

FormDesign MixerWindowDesign::design() const {
    FormDesign d;
    d.caption = windowCaption();
    d.border = BorderStyle::FixedSingle;
    d.startUpPosition = StartUpPosition::CenterScreen;
    // The client area is 176 by 314 pixels at 15 twips each. It must agree with the positions in
    // createControls(): the scroll bars end at 1455 + 1170 = 2625, which leaves one pixel at the
    // right.
    d.clientWidthTwips = 2640;
    d.clientHeightTwips = 4710;
    d.backColor = kWindowGrey;
    d.icon = loadPicture(product::kIconResource);
    return d;
}

void MixerWindowDesign::createControls() {
    Label2 = add<Label>(nullptr);
    Label2->setGeometryTwips(15, 0, 1410, kRowHeightTwips);
    Label3 = add<Label>(nullptr);
    Label3->setGeometryTwips(1440, 0, 1200, kRowHeightTwips);
    // The headers take tab positions 12 and 13, after the twelve scroll bars (0 to 11) and before
    // the titles (from 14), so the volumes come first in the tab order.
    int tab = 12;
    for (Label* header : {&*Label2, &*Label3}) {
        header->setFont(kHeaderFont);
        header->setAlignment(Alignment::Center);
        header->setBorder(true);
        header->setBackColor(kWindowGrey);
        header->setTabIndex(static_cast<std::int16_t>(tab++));
    }
    Label2->setCaption("Sound");
    Label3->setCaption("Volume");

    // The design carries the pointing-hand cursor for the titles; start-up
    // loads the same pointer again from the file beside the program.
    const Picture designCursor = loadPicture(product::kCursorResource);
    for (int i = 0; i < kChannelCount; ++i) {
        // The header occupies the first pitch, so channel 0 starts at 360 and channel 11 at 4320.
        // The last row ends at 4695, one pixel above the bottom of the client area. More channels
        // would need a taller window.
        const int top = kRowPitchTwips * (i + 1);
        Label& title = add<Label>(nullptr);
        title.setGeometryTwips(15, top, 1440, kRowHeightTwips);
        title.setCaption("soundtitle");
        title.setFont(kTitleFont);
        title.setAlignment(Alignment::Left);
        title.setBorder(true);
        title.setMouseIcon(designCursor);
        title.setTabIndex(static_cast<std::int16_t>(14 + i));
        // The index stored here is the channel number by which handlers and strips find the
        // control, so title and scroll bar of a row must use the same one.
        lblSoundTitle.set(static_cast<std::size_t>(i), title);

        // Design maximum and value 0: the thumb stands at the right end
        // until start-up sets the range.
        HScrollBar& volume = add<HScrollBar>(nullptr);
        volume.setGeometryTwips(1455, top, 1170, kRowHeightTwips);
        volume.setMin(0);
        volume.setMax(0);
        volume.setValue(0);
        volume.setTabIndex(static_cast<std::int16_t>(i));
        volume.setAccessibleName("Volume");
        hsVolume.set(static_cast<std::size_t>(i), volume);
    }

    TimerSplash = add<Timer>(nullptr);
    TimerSplash->setEnabled(true);
    // The interval stays 0 until the main form's start-up sets the splash time; the preview never
    // sets one.
    TimerSplash->setInterval(0);

    // Each menu is created before its items, which are added to it by reference.
    MenuFile = addMenu("MenuFile", "&File");
    MenuExit = addMenuItem(*MenuFile, "MenuExit", "&Exit");
    menuHelp = addMenu("menuHelp", "&Help");
    MenuInstructions = addMenuItem(*menuHelp, "MenuInstructions", "&Instructions");
    MenuAbout = addMenuItem(*menuHelp, "MenuAbout", "&About");
}

}  // namespace lullabrook
