#include "platform/forms/ErrorBoundary.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <iostream>
#include <utility>

namespace lullabrook {

namespace {

constexpr int kInternalError = 51;

}  // namespace

ErrorBoundary::ErrorBoundary(MessageBoxService& messageBox, ProgramEnd& programEnd, std::string title)
    : m_messageBox(messageBox), m_programEnd(programEnd), m_title(std::move(title)) {}

void ErrorBoundary::enter(const std::function<void()>& handler) noexcept {
    if (m_ended)
        return;
    ++m_depth;
    runGuarded(handler);
    --m_depth;
    if (m_depth > 0 || m_returning)
        return;
    // The outermost handler has returned: the hooks, then each deferred
    // task as an outermost handler of its own, with the hooks after it.
    m_returning = true;
    runOutermostReturnHooks();
    while (!m_deferred.empty() && !m_ended) {
        const std::function<void()> task = m_deferred.takeFirst();
        ++m_depth;
        runGuarded(task);
        --m_depth;
        runOutermostReturnHooks();
    }
    m_returning = false;
}

void ErrorBoundary::runGuarded(const std::function<void()>& code) noexcept {
    try {
        code();
    } catch (const EndOfProgram&) {
        // endProgram has done everything already.
    } catch (const RuntimeError& error) {
        reportAndEnd(error);
    } catch (const std::exception& error) {
        reportAndEnd(RuntimeError(kInternalError, std::string("Internal error: ") + error.what()));
    } catch (...) {
        reportAndEnd(RuntimeError(kInternalError, "Internal error"));
    }
}

void ErrorBoundary::runOutermostReturnHooks() noexcept {
    // Also after the end of the program: the last changes of the handler
    // that ended it (the channels its close request stopped) take effect.
    m_outermostReturnHooks.forEach([this](const std::function<void()>& hook) {
        runGuarded(hook);
        return true;
    });
}

int ErrorBoundary::addOutermostReturnHook(std::function<void()> hook) {
    return m_outermostReturnHooks.add(std::move(hook));
}

void ErrorBoundary::removeOutermostReturnHook(int id) {
    m_outermostReturnHooks.remove(id);
}

void ErrorBoundary::deferUntilIdle(const void* owner, std::function<void()> task) {
    if (m_ended)
        return;
    if (m_depth == 0 && !m_returning) {
        enter(task);
        return;
    }
    m_deferred.add(owner, std::move(task));
}

void ErrorBoundary::cancelDeferred(const void* owner) {
    m_deferred.cancel(owner);
}

void ErrorBoundary::endProgram(int status) {
    if (!m_ended) {
        m_ended = true;
        m_exitStatus = status;
        m_deferred.clear();
        hideAllWindows();
        m_programEnd.end(status);
    }
    throw EndOfProgram{m_exitStatus};
}

void ErrorBoundary::throwIfEnded() const {
    if (m_ended)
        throw EndOfProgram{m_exitStatus};
}

std::string ErrorBoundary::errorReport(const RuntimeError& error) {
    return "Run-time error '" + std::to_string(error.number()) + "':\n\n" + error.description();
}

void ErrorBoundary::reportAndEnd(const RuntimeError& error) noexcept {
    if (m_ended)
        return;
    // Ended before the message box opens: its event loop must run no
    // further handler (a timer tick, a close request).
    m_ended = true;
    m_exitStatus = 1;
    m_deferred.clear();
    try {
        // The same report on standard error, as one line.
        const std::string report = errorReport(error);
        std::string line = report;
        line.replace(line.find("\n\n"), 2, " ");
        std::replace(line.begin(), line.end(), '\n', ' ');
        std::cerr << line << std::endl;
        m_messageBox.show(report, MsgBoxStyle::Critical, m_title);
    } catch (...) {
        // The report is best effort; the end of the program is not.
    }
    hideAllWindows();
    try {
        m_programEnd.end(m_exitStatus);
    } catch (...) {
    }
}

void ErrorBoundary::hideAllWindows() noexcept {
    // Every window of the program at once, whatever the ProgramEnd seam
    // does: its windows are gone the moment the program ends.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
}

}  // namespace lullabrook
