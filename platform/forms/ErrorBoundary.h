#pragma once

#include "platform/RuntimeError.h"
#include "platform/forms/CallbackList.h"
#include "platform/forms/DeferredTasks.h"
#include "platform/forms/Seams.h"

#include <functional>
#include <string>

namespace lullabrook {

// Thrown by ErrorBoundary::endProgram to leave the handler that asked for
// the end at that very statement. Only the boundary catches it; it is not an
// std::exception so that no other catch block swallows it by accident.
struct EndOfProgram {
    int status = 0;
};

// The one way into the program's handlers from Qt, and the end of the
// program. A handler runs inside enter(): a RuntimeError (or any other
// exception) it lets out is reported, in a message box with its number and
// description and as one line on standard error, and ends the program with
// status 1; EndOfProgram ends it quietly. Nothing unwinds into Qt, and once
// the program has ended no further handler runs.
class ErrorBoundary {
public:
    // title: the caption of the report's message box.
    ErrorBoundary(MessageBoxService& messageBox, ProgramEnd& programEnd, std::string title);

    void enter(const std::function<void()>& handler) noexcept;

    // Ends the program at once: hides every window without close requests,
    // tells the ProgramEnd seam, and throws EndOfProgram.
    [[noreturn]] void endProgram(int status);
    bool hasEnded() const { return m_ended; }
    int exitStatus() const { return m_exitStatus; }
    // Throws EndOfProgram when the program has ended. Called after a call
    // into Qt that may have run a handler synchronously (focus, show, a
    // modal message box), so that the handler that made the call stops at
    // that statement too.
    void throwIfEnded() const;

    // True while a handler runs.
    bool inHandler() const { return m_depth > 0; }
    // Runs hook each time the outermost handler returns, that is a handler
    // entered while no other was running: after it and every handler it
    // set off synchronously, whether it ended normally, with an error or by
    // ending the program, and before any deferred task (each of which is an
    // outermost handler of its own). For work that must see everything one
    // handler did at once. A hook that throws is reported as a handler
    // would be; a hook adds or removes no hook. Returns an id for the
    // removal.
    int addOutermostReturnHook(std::function<void()> hook);
    void removeOutermostReturnHook(int id);
    // Enters task now when no handler runs, else as soon as none does; a
    // task already waiting for the same owner is replaced. Timer ticks that
    // arrive in a nested event loop (a modal message box inside a handler)
    // wait here, so that a tick never interrupts a handler.
    void deferUntilIdle(const void* owner, std::function<void()> task);
    void cancelDeferred(const void* owner);

    // The text of an untrapped error, as reported: "Run-time error '53':\n\n<description>".
    static std::string errorReport(const RuntimeError& error);

private:
    void runGuarded(const std::function<void()>& code) noexcept;
    void runOutermostReturnHooks() noexcept;
    void reportAndEnd(const RuntimeError& error) noexcept;
    static void hideAllWindows() noexcept;

    MessageBoxService& m_messageBox;
    ProgramEnd& m_programEnd;
    std::string m_title;
    bool m_ended = false;
    int m_exitStatus = 0;
    int m_depth = 0;
    bool m_returning = false;  // the hooks and the deferred tasks run
    CallbackList m_outermostReturnHooks;
    DeferredTasks m_deferred;
};

}  // namespace lullabrook
