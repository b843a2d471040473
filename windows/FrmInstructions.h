#pragma once

#include "platform/forms/CommandButton.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"

#include <QImage>

#include <functional>

namespace lullabrook {

class HelpPage;

// The Instructions window: one page of help above a visit button and a
// Close button. Nothing moves when the window is resized.
class FrmInstructions : public Form {
public:
    // mixerPicture draws the mixer window in the example state that the page
    // explains, for a screen of the given device-pixel ratio; it is asked for
    // each time the window is loaded.
    using MixerPicture = std::function<QImage(qreal devicePixelRatio)>;
    FrmInstructions(Runtime& runtime, MixerPicture mixerPicture);

    PictureBox& picture() const { return *Picture1; }
    CommandButton& closeButton() const { return *cbClose; }
    CommandButton& visitButton() const { return *cmdVisitURL; }
    HelpPage& helpPage() const;

protected:
    FormDesign design() const override;
    void createControls() override;

private:
    void cbClose_Click();
    void cmdVisitURL_Click();

    MixerPicture m_mixerPicture;
    ControlRef<CommandButton> cbClose;
    ControlRef<CommandButton> cmdVisitURL;
    ControlRef<PictureBox> Picture1;
};

}  // namespace lullabrook
