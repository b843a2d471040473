/*
 * Lays out a resizable window with a picture box above two buttons, and puts a HelpPage widget
 * inside the box. The page is drawn once, when createControls() makes it, using a picture fetched
 * at that moment from the function given to the constructor.
 */
#include "windows/FrmInstructions.h"

#include "product/Product.h"
#include "windows/HelpPage.h"
#include "windows/WebSiteLauncher.h"

#include <QWidget>

namespace lullabrook {

FrmInstructions::FrmInstructions(Runtime& runtime, MixerPicture mixerPicture)
    : Form(runtime, "frmInstructions"), m_mixerPicture(std::move(mixerPicture)) {}

FormDesign FrmInstructions::design() const {
    FormDesign d;
    d.caption = std::string(product::kTitle) + " Instructions";
    d.border = BorderStyle::Sizable;
    d.startUpPosition = StartUpPosition::WindowsDefault;
    d.clientWidthTwips = 7200;
    d.clientHeightTwips = 10260;
    return d;
}

void FrmInstructions::createControls() {
    cbClose = add<CommandButton>(nullptr);
    cbClose->setGeometryTwips(5280, 9720, 1935, 495);
    cbClose->setCaption("Close");
    cbClose->setFont({"MS Sans Serif", 12, true});
    // Tab order runs picture 0, visit button 1, Close 2, the reverse of the order in which they
    // are made.
    cbClose->setTabIndex(2);
    cbClose->onClick = [this] { cbClose_Click(); };

    cmdVisitURL = add<CommandButton>(nullptr);
    cmdVisitURL->setGeometryTwips(0, 9720, 3855, 495);
    cmdVisitURL->setCaption(visitButtonCaption());
    cmdVisitURL->setFont({"MS Sans Serif", 9.75, true});
    cmdVisitURL->setTabIndex(1);
    cmdVisitURL->onClick = [this] { cmdVisitURL_Click(); };

    Picture1 = add<PictureBox>(nullptr);
    Picture1->setGeometryTwips(0, 0, 7200, 9690);
    Picture1->setTabIndex(0);
    Picture1->setAccessibleName("Instructions");
    // The page is drawn unscaled from the inside's top left corner, for the
    // screen the window opens on.
    QWidget* inside = Picture1->contents();
    // An empty m_mixerPicture is allowed: the null image makes HelpPage paint the frame without a
    // picture in it. The page belongs to its parent widget, which deletes it, so no pointer is
    // kept.
    auto* page =
        new HelpPage(m_mixerPicture ? m_mixerPicture(inside->devicePixelRatioF()) : QImage(), inside);
    page->move(0, 0);
}

// Call only after createControls(), since both Picture1 and the search result are dereferenced
// unchecked.
HelpPage& FrmInstructions::helpPage() const {
    // The page is what the picture box shows: the one widget inside it.
    return *Picture1->contents()->findChild<HelpPage*>(QString(), Qt::FindDirectChildrenOnly);
}

void FrmInstructions::cbClose_Click() {
    unload();
}

void FrmInstructions::cmdVisitURL_Click() {
    launchWebSite(runtime());
}

}  // namespace lullabrook
