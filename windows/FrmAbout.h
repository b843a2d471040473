#pragma once

#include "platform/forms/CommandButton.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"
#include "platform/forms/Label.h"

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
    void Form_Load() override;
    void Form_KeyPress(int keyAscii) override;

private:
    void cbClose_Click();
    void cmdVisitURL_Click();

    ControlRef<Frame> m_frame1;
    ControlRef<CommandButton> m_cmdVisitURL;
    ControlRef<CommandButton> m_cbClose;
    ControlRef<Image> m_imgLogo;
    ControlRef<Label> m_lblCopyright;
    ControlRef<Label> m_lblWarning;
    ControlRef<Label> m_lblVersion;
    ControlRef<Label> m_lblProductName;
};

}  // namespace lullabrook
