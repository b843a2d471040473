#pragma once

#include "app/Application.h"
#include "platform/forms/Runtime.h"
#include "tests/app/FakeSoundSystem.h"
#include "tests/support/SeamFakes.h"

#include <QRect>
#include <QStyle>

#include <memory>
#include <string>

class QScrollBar;

namespace lullabrook::test {

// Where a part of a horizontal scroll bar lies (an arrow, the thumb, the
// groove, a page area), in the bar's own pixels, as its style draws it now:
// where a user's click or drag on that part lands.
QRect scrollBarPart(QScrollBar* bar, QStyle::SubControl part);

// The whole program on Qt's offscreen platform with recording fakes for the
// sound layer, message boxes, the shell and the end of the program. The
// application folder defaults to the build's, which holds the real cursor
// file; tests that need another folder pass one.
class AppHarness {
public:
    explicit AppHarness(std::string appFolder = LULLABROOK_APP_DIR);
    ~AppHarness();

    bool startUp() { return app->startUp(); }

    LullabrookForm& main() { return app->mainForm(); }
    FrmAbout& about() { return app->frmAbout(); }
    FrmInstructions& instructions() { return app->frmInstructions(); }
    Label& title(int channel) { return main().titles()(channel); }
    HScrollBar& volume(int channel) { return main().volumes()(channel); }
    // Index of the volume scroll bar that has the program's focus, or -1.
    int focusedVolume();
    // Channels whose titles are bold / green, as "2,5,7".
    std::string boldTitles();
    std::string greenTitles();

    FakeMessageBox messageBox;
    FakeProgramEnd programEnd;
    FakeShell shell;
    FakeSoundSystem sound;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<Application> app;
};

}  // namespace lullabrook::test
