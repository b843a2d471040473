/*
 * Builds a fixed-size window entirely in code. design() gives the window's own properties,
 * createControls() lays the controls out inside one frame, and Form_Load() then writes the two
 * captions that come from the runtime's application data, so the labels must exist before it runs.
 * The Close button and a key press both end in unload(), while the visit button only calls
 * launchWebSite().
 */
#include "windows/FrmAbout.h"

#include "product/Product.h"
#include "windows/WebSiteLauncher.h"

#include <QWidget>

namespace lullabrook {

FrmAbout::FrmAbout(Runtime& runtime) : Form(runtime, "frmAbout") {}

// The numbers are joined without padding, so 1, 2 and 10 give "Version 1.2.10".
std::string FrmAbout::versionLine(const AppInfo& app) {
    return "Version " + std::to_string(app.major) + "." + std::to_string(app.minor) + "." +
           std::to_string(app.revision);
}

FormDesign FrmAbout::design() const {
    FormDesign d;
    d.caption = "";
    d.accessibleName = "About " + std::string(product::kTitle);
    d.border = BorderStyle::FixedDialog;
    d.controlBox = false;
    d.showInTaskbar = false;
    d.startUpPosition = StartUpPosition::CenterScreen;
    // Form_KeyPress relies on this to get keys while a button has the focus.
    d.keyPreview = true;
    d.clientWidthTwips = 7380;
    d.clientHeightTwips = 4245;
    return d;
}

void FrmAbout::createControls() {
    Frame1 = add<Frame>(nullptr);
    Frame1->setGeometryTwips(120, 120, 7080, 4050);
    Frame1->setTabIndex(0);
    // Parent of the controls below, so their positions count from the frame and not from the
    // window's corner.
    QWidget* inside = Frame1->container();

    // The logo is made first so that the visit button, which covers its
    // lower right corner, is drawn over it.
    imgLogo = add<Image>(inside);
    // Reaches x 2535 and y 2985; the visit button starts at 2040, 2520, so they share 495 by 465
    // twips.
    imgLogo->setGeometryTwips(120, 240, 2415, 2745);
    imgLogo->setStretch(true);
    imgLogo->setPicture(loadPicture(product::kIconResource));
    imgLogo->setAccessibleName(std::string(product::kTitle) + " logo: a white cloud");

    cmdVisitURL = add<CommandButton>(inside);
    cmdVisitURL->setGeometryTwips(2040, 2520, 3855, 615);
    cmdVisitURL->setCaption(visitButtonCaption());
    cmdVisitURL->setFont({"MS Sans Serif", 9.75, true});
    // Comes after Close, which has 5, although this button is made first.
    cmdVisitURL->setTabIndex(6);
    cmdVisitURL->onClick = [this] { cmdVisitURL_Click(); };

    cbClose = add<CommandButton>(inside);
    cbClose->setGeometryTwips(5040, 3480, 1935, 495);
    cbClose->setCaption("Close");
    cbClose->setFont({"MS Sans Serif", 12, true});
    cbClose->setTabIndex(5);
    cbClose->onClick = [this] { cbClose_Click(); };

    lblCopyright = add<Label>(inside);
    // The right edge is 4875 + 1215 = 6090, shared with the version (5040 + 1050) and product name
    // (3165 + 2925) labels; change the three together.
    lblCopyright->setGeometryTwips(4875, 1680, 1215, 255);
    lblCopyright->setCaption("\u00A9 2026");
    lblCopyright->setFont({"Arial", 8.25, false});
    lblCopyright->setAlignment(Alignment::Right);
    lblCopyright->setTabIndex(2);

    lblWarning = add<Label>(inside);
    lblWarning->setGeometryTwips(120, 3600, 3975, 255);
    lblWarning->setCaption("Made by the " + std::string(product::kTitle) + " developers");
    lblWarning->setFont({"Arial", 9.75, false});
    lblWarning->setAlignment(Alignment::Left);
    lblWarning->setTabIndex(1);

    // Gets no caption here, and neither does lblProductName: Form_Load sets both.
    lblVersion = add<Label>(inside);
    lblVersion->setGeometryTwips(5040, 1920, 1050, 285);
    lblVersion->setFont({"Arial", 12, true});
    lblVersion->setAlignment(Alignment::Right);
    lblVersion->setAutoSize(true);
    lblVersion->setTabIndex(3);

    lblProductName = add<Label>(inside);
    lblProductName->setGeometryTwips(3165, 1200, 2925, 510);
    lblProductName->setFont({"Arial", 21.75, true});
    lblProductName->setAlignment(Alignment::Right);
    lblProductName->setAutoSize(true);
    lblProductName->setTabIndex(4);
}

void FrmAbout::Form_Load() {
    const AppInfo& app = runtime().app();
    lblVersion->setCaption(versionLine(app));
    lblProductName->setCaption(app.title);
}

// The key code is ignored, so whichever key arrives here closes the window.
void FrmAbout::Form_KeyPress(int /*keyAscii*/) {
    unload();
}

void FrmAbout::cbClose_Click() {
    unload();
}

void FrmAbout::cmdVisitURL_Click() {
    launchWebSite(runtime());
}

}  // namespace lullabrook
