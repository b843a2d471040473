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

    Label& versionLabel() const { return *lblVersion; }
    Label& productNameLabel() const { return *lblProductName; }
    CommandButton& closeButton() const { return *cbClose; }
    CommandButton& visitButton() const { return *cmdVisitURL; }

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

    ControlRef<Frame> Frame1;
    ControlRef<CommandButton> cmdVisitURL;
    ControlRef<CommandButton> cbClose;
    ControlRef<Image> imgLogo;
    ControlRef<Label> lblCopyright;
    ControlRef<Label> lblWarning;
    ControlRef<Label> lblVersion;
    ControlRef<Label> lblProductName;
};

}  // namespace lullabrook
