#pragma once

#include "platform/RuntimeError.h"
#include "platform/forms/AppInfo.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/ProgramFocus.h"
#include "platform/forms/Seams.h"
#include "platform/forms/SessionEnd.h"

#include <functional>
#include <memory>
#include <string>

class QObject;

namespace lullabrook {

class Control;
class KeyRouter;

// The forms runtime as the program sees it. One instance lives for the
// whole program, created on the user-interface thread before any form. It
// holds the parts, each in a class of its own, and offers what the
// program's handlers use of them:
//   the application object (AppInfo), message boxes and the desktop shell
//     (the seams);
//   the error boundary that every handler is entered through, the end of
//     the program, the hooks of the outermost return and the tasks that wait
//     for it (ErrorBoundary);
//   the program's keyboard focus (ProgramFocus);
//   the end of the desktop session (SessionEnd).
// Making it also sets up the application for the forms: their fonts, their
// key handling (KeyRouter), and windows that close without ending the
// process.
class Runtime {
public:
    // appPath empty: the folder of the running program.
    Runtime(MessageBoxService& messageBox, ProgramEnd& programEnd, ShellService& shell,
            std::string appPath = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    const AppInfo& app() const { return m_app; }
    // A modal message box; an empty title shows the application title.
    int msgBox(const std::string& prompt, int style = MsgBoxStyle::OkOnly, const std::string& title = {});
    ShellService& shell() { return m_shell; }

    // See ErrorBoundary.
    void boundary(const std::function<void()>& handler) noexcept { m_boundary.enter(handler); }
    [[noreturn]] void endProgram(int status = 0) { m_boundary.endProgram(status); }
    bool hasEnded() const { return m_boundary.hasEnded(); }
    int exitStatus() const { return m_boundary.exitStatus(); }
    void throwIfEnded() const { m_boundary.throwIfEnded(); }
    bool inHandler() const { return m_boundary.inHandler(); }
    int addOutermostReturnHook(std::function<void()> hook) {
        return m_boundary.addOutermostReturnHook(std::move(hook));
    }
    void removeOutermostReturnHook(int id) { m_boundary.removeOutermostReturnHook(id); }
    void deferUntilIdle(const void* owner, std::function<void()> task) {
        m_boundary.deferUntilIdle(owner, std::move(task));
    }
    void cancelDeferred(const void* owner) { m_boundary.cancelDeferred(owner); }

    // The control that has the program's keyboard focus, or nullptr.
    Control* focusedControl() const { return m_focus.control(); }
    ProgramFocus& focus() { return m_focus; }

    // The desktop session ends: every loaded form gets its close request,
    // as when the user closes it. The application's commit-data request
    // calls it.
    void sessionEnding() { m_sessionEnd.end(); }
    SessionEnd& sessionEnd() { return m_sessionEnd; }

private:
    AppInfo m_app;
    MessageBoxService& m_messageBox;
    ShellService& m_shell;
    ErrorBoundary m_boundary;
    ProgramFocus m_focus;
    SessionEnd m_sessionEnd;
    std::unique_ptr<KeyRouter> m_keyRouter;
    // Context of the connections to the application object.
    std::unique_ptr<QObject> m_connections;
};

}  // namespace lullabrook
