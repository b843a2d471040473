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
// entered exec()), main() reads ended() and status() and returns the status
// without entering exec().
class QtProgramEnd : public ProgramEnd {
public:
    void end(int status) override;
    bool ended() const { return m_ended; }
    int status() const { return m_status; }

private:
    bool m_ended = false;
    int m_status = 0;
};

}  // namespace lullabrook
