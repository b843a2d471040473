#pragma once

#include "CommandButton.h"
#include "Containers.h"
#include "Form.h"
#include "Label.h"

namespace lullabrook {

// The About window: a panel without a title bar that shows the cloud logo,
// the product name, the version line, a rights notice and a by-line, with a
// Close button and a button that opens the product's web site. It serves
// both as the splash screen at start-up and as Help > About; it closes on
// Close or on any key that yields a character.
class FrmAbout : public Form {
public:
    explicit FrmAbout(Runtime& runtime);

    Label& lblVersion() const { return *m_lblVersion; }
    Label& lblProductName() const { return *m_lblProductName; }
    CommandButton& cbClose() const { return *m_cbClose; }
    CommandButton& cmdVisitURL() const { return *m_cmdVisitURL; }

    // "Version <major>.<minor>.<revision>", plain decimal numbers.
    static std::string versionLine(const AppInfo& app);

protected:
    FormDesign design() const override;
    void createControls() override;
    void releaseControls() override;
    void Form_Load() override;
    void Form_KeyPress(int keyAscii) override;

private:
    void cbClose_Click();
    void cmdVisitURL_Click();

    Frame* m_frame1 = nullptr;
    CommandButton* m_cmdVisitURL = nullptr;
    CommandButton* m_cbClose = nullptr;
    Image* m_imgLogo = nullptr;
    Label* m_lblCopyright = nullptr;
    Label* m_lblWarning = nullptr;
    Label* m_lblVersion = nullptr;
    Label* m_lblProductName = nullptr;
};

}  // namespace lullabrook
