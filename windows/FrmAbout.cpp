#include "windows/FrmAbout.h"

#include "windows/AppResources.h"
#include "windows/WebSiteLauncher.h"

#include <QWidget>

namespace lullabrook {

FrmAbout::FrmAbout(Runtime& runtime) : Form(runtime, "frmAbout") {}

std::string FrmAbout::versionLine(const AppInfo& app) {
    return "Version " + std::to_string(app.major) + "." + std::to_string(app.minor) + "." +
           std::to_string(app.revision);
}

FormDesign FrmAbout::design() const {
    FormDesign d;
    d.caption = "";
    d.accessibleName = "About Lullabrook";
    d.border = BorderStyle::FixedDialog;
    d.controlBox = false;
    d.showInTaskbar = false;
    d.startUpPosition = StartUpPosition::CenterScreen;
    d.keyPreview = true;
    d.clientWidthTwips = 7380;
    d.clientHeightTwips = 4245;
    return d;
}

void FrmAbout::createControls() {
    m_frame1 = add<Frame>(nullptr);
    m_frame1->setGeometryTwips(120, 120, 7080, 4050);
    m_frame1->setTabIndex(0);
    QWidget* inside = m_frame1->container();

    // The logo is made first so that the visit button, which covers its
    // lower right corner, is drawn over it.
    m_imgLogo = add<Image>(inside);
    m_imgLogo->setGeometryTwips(120, 240, 2415, 2745);
    m_imgLogo->setStretch(true);
    m_imgLogo->setPicture(loadPicture(kIconResource));
    m_imgLogo->setAccessibleName("Lullabrook logo: a white cloud");

    m_cmdVisitURL = add<CommandButton>(inside);
    m_cmdVisitURL->setGeometryTwips(2040, 2520, 3855, 615);
    m_cmdVisitURL->setCaption(visitButtonCaption());
    m_cmdVisitURL->setFont({"MS Sans Serif", 9.75, true});
    m_cmdVisitURL->setTabIndex(6);
    m_cmdVisitURL->onClick = [this] { cmdVisitURL_Click(); };

    m_cbClose = add<CommandButton>(inside);
    m_cbClose->setGeometryTwips(5040, 3480, 1935, 495);
    m_cbClose->setCaption("Close");
    m_cbClose->setFont({"MS Sans Serif", 12, true});
    m_cbClose->setTabIndex(5);
    m_cbClose->onClick = [this] { cbClose_Click(); };

    m_lblCopyright = add<Label>(inside);
    m_lblCopyright->setGeometryTwips(4875, 1680, 1215, 255);
    m_lblCopyright->setCaption("\u00A9 2026");
    m_lblCopyright->setFont({"Arial", 8.25, false});
    m_lblCopyright->setAlignment(Alignment::Right);
    m_lblCopyright->setTabIndex(2);

    m_lblWarning = add<Label>(inside);
    m_lblWarning->setGeometryTwips(120, 3600, 3975, 255);
    m_lblWarning->setCaption("Made by the Lullabrook developers");
    m_lblWarning->setFont({"Arial", 9.75, false});
    m_lblWarning->setAlignment(Alignment::Left);
    m_lblWarning->setTabIndex(1);

    m_lblVersion = add<Label>(inside);
    m_lblVersion->setGeometryTwips(5040, 1920, 1050, 285);
    m_lblVersion->setFont({"Arial", 12, true});
    m_lblVersion->setAlignment(Alignment::Right);
    m_lblVersion->setAutoSize(true);
    m_lblVersion->setTabIndex(3);

    m_lblProductName = add<Label>(inside);
    m_lblProductName->setGeometryTwips(3165, 1200, 2925, 510);
    m_lblProductName->setFont({"Arial", 21.75, true});
    m_lblProductName->setAlignment(Alignment::Right);
    m_lblProductName->setAutoSize(true);
    m_lblProductName->setTabIndex(4);
}

void FrmAbout::Form_Load() {
    const AppInfo& app = runtime().app();
    m_lblVersion->setCaption(versionLine(app));
    m_lblProductName->setCaption(app.title);
}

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
