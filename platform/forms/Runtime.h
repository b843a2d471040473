#pragma once

#include "RuntimeError.h"
#include "Seams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lullabrook {

class Control;
class Form;
class KeyRouter;

// Thrown by Runtime::endProgram to leave the handler that asked for the end
// at that very statement. Only the error boundary catches it; it is not an
// std::exception so that no other catch block swallows it by accident.
struct EndOfProgram {
    int status = 0;
};

// The application object.
struct AppInfo {
    std::string path;  // the program's folder, without a trailing separator
    std::string title = "Lullabrook";
    std::int16_t major = 0;
    std::int16_t minor = 9;
    std::int16_t revision = 13;
};

// The forms runtime: the seams, the application object, the error boundary
// and the program-wide keyboard focus. One instance lives for the whole
// program, created on the user-interface thread before any form.
class Runtime {
public:
    // appPath empty: the folder of the running program.
    Runtime(MessageBoxService& messageBox, ProgramEnd& programEnd, ShellService& shell,
            std::string appPath = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    const AppInfo& app() const { return m_app; }

    // Every program handler is entered from Qt through here. A RuntimeError
    // (or any other exception) is reported, in a message box with its number
    // and description and as one line on standard error, and ends the program
    // with status 1; EndOfProgram ends quietly. Nothing unwinds into Qt.
    // After the end, no further handler runs.
    void boundary(const std::function<void()>& handler) noexcept;

    // Ends the program at once: closes every window without close requests,
    // tells the ProgramEnd seam, and throws EndOfProgram.
    [[noreturn]] void endProgram(int status = 0);
    bool hasEnded() const { return m_ended; }
    int exitStatus() const { return m_exitStatus; }
    // Throws EndOfProgram when the program has ended. The runtime calls it
    // after a call into Qt that may have run a handler synchronously (focus,
    // show, a modal message box), so that the handler that made the call
    // stops at that statement too.
    void throwIfEnded() const;

    // True while a program handler runs (inside boundary).
    bool inHandler() const { return m_depth > 0; }
    // Runs hook each time the outermost handler returns, that is a handler
    // entered through boundary while no other was running: after it and
    // every handler it set off synchronously, whether it ended normally,
    // with an error or by ending the program, and before any deferred task
    // (each of which is an outermost handler of its own). For work that
    // must see everything one handler did at once. A hook that throws is
    // reported as the handler would be; a hook adds or removes no hook.
    // Returns an id for the removal.
    int addOutermostReturnHook(std::function<void()> hook);
    void removeOutermostReturnHook(int id);
    // Runs task through the boundary as soon as no handler runs any more;
    // a task already waiting for the same owner is replaced. Timer ticks
    // that arrive in a nested event loop (a modal message box inside a
    // handler) wait here, so that a tick never interrupts a handler.
    void deferUntilIdle(const void* owner, std::function<void()> task);
    void cancelDeferred(const void* owner);

    // A modal message box; an empty title shows the application title.
    int msgBox(const std::string& prompt, int style = MsgBoxStyle::OkOnly, const std::string& title = {});

    ShellService& shell() { return m_shell; }

    // The control that has the keyboard focus as the program sees it, or
    // nullptr. The focus model is the runtime's own so that focus-received
    // events come in the same order on every platform.
    Control* focusedControl() const { return m_focused; }
    // Moves the program's focus to control and raises its focus-received
    // event when the focus was elsewhere. Used by Control::setFocus and by
    // the controls when the user gives them the focus.
    void moveFocus(Control* control);
    // Forgets a control that is being destroyed.
    void forgetControl(Control* control);

    // The text of an untrapped error, as reported: "Run-time error '53':\n\n<description>".
    static std::string errorReport(const RuntimeError& error);

    // The forms of the program, in the order they were created.
    const std::vector<Form*>& forms() const { return m_forms; }

    // The desktop session ends: every loaded form gets its close request,
    // as when the user closes it. Connected to the application's
    // commit-data request; not for the program's code.
    void sessionEnding();

    // Maps the design's font families to installed look-alikes. The
    // constructor calls it; it may be called again at any time.
    static void installFontSubstitutions();

private:
    friend class Form;
    void registerForm(Form* form);
    void unregisterForm(Form* form);
    void hideAllWindows() noexcept;
    void runGuarded(const std::function<void()>& code) noexcept;
    void runOutermostReturnHooks() noexcept;
    void runDeferred() noexcept;
    void reportAndEnd(const RuntimeError& error) noexcept;

    MessageBoxService& m_messageBox;
    ProgramEnd& m_programEnd;
    ShellService& m_shell;
    AppInfo m_app;
    Control* m_focused = nullptr;
    bool m_ended = false;
    int m_exitStatus = 0;
    int m_depth = 0;
    bool m_runningDeferred = false;
    std::vector<Form*> m_forms;
    std::vector<std::pair<const void*, std::function<void()>>> m_deferred;
    std::vector<std::pair<int, std::function<void()>>> m_outermostReturnHooks;
    int m_lastHookId = 0;
    std::unique_ptr<KeyRouter> m_keyRouter;
};

}  // namespace lullabrook
