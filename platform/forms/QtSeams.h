#pragma once

#include "platform/forms/Seams.h"

namespace lullabrook {

// Message boxes as modal QMessageBox dialogs: style 16 with the critical
// icon, style 0 without an icon (48 and 64 with the warning and information
// icons), always one OK button.
class QtMessageBox : public MessageBoxService {
public:
    int show(const std::string& prompt, int style, const std::string& title) override;
};

// The end of the program on Qt: hides every top-level window at once (no
// close requests), then leaves every running event loop with the status.
// When no event loop runs yet (the end came during start-up, before main()
// entered exec()), it only hides the windows: main() asks the runtime
// whether the program has ended and returns its status without entering
// exec(). A second end does nothing.
class QtProgramEnd : public ProgramEnd {
public:
    void end(int status) override;

private:
    bool m_ended = false;
};

}  // namespace lullabrook
