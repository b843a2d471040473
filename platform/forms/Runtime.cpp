#include "Runtime.h"

#include "AccessibleFactory.h"
#include "Control.h"
#include "Form.h"
#include "KeyRouter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <iostream>

namespace lullabrook {

namespace {

constexpr int kInternalError = 51;

std::string folderWithoutSeparator(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

}  // namespace

Runtime::Runtime(MessageBoxService& messageBox, ProgramEnd& programEnd, ShellService& shell,
                 std::string appPath)
    : m_messageBox(messageBox),
      m_programEnd(programEnd),
      m_shell(shell),
      m_keyRouter(std::make_unique<KeyRouter>()) {
    if (appPath.empty() && QCoreApplication::instance())
        appPath = QDir::cleanPath(QCoreApplication::applicationDirPath()).toStdString();
    m_app.path = folderWithoutSeparator(std::move(appPath));
    installFontSubstitutions();
    installAccessibleFactory();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->installEventFilter(m_keyRouter.get());
        // Windows come and go with the program's own requests; only the end
        // of the program ends the process.
        QGuiApplication::setQuitOnLastWindowClosed(false);
#ifndef QT_NO_SESSIONMANAGER
        QObject::connect(app, &QGuiApplication::commitDataRequest, m_keyRouter.get(),
                         [this](QSessionManager&) { sessionEnding(); });
#endif
    }
}

Runtime::~Runtime() = default;

void Runtime::installFontSubstitutions() {
    QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

void Runtime::boundary(const std::function<void()>& handler) noexcept {
    if (m_ended)
        return;
    ++m_depth;
    runGuarded(handler);
    --m_depth;
    if (m_depth == 0) {
        runOutermostReturnHooks();
        runDeferred();
    }
}

void Runtime::runGuarded(const std::function<void()>& code) noexcept {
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

int Runtime::addOutermostReturnHook(std::function<void()> hook) {
    m_outermostReturnHooks.emplace_back(++m_lastHookId, std::move(hook));
    return m_lastHookId;
}

void Runtime::removeOutermostReturnHook(int id) {
    std::erase_if(m_outermostReturnHooks, [id](const auto& entry) { return entry.first == id; });
}

void Runtime::runOutermostReturnHooks() noexcept {
    // Also after the end of the program: the last changes of the handler
    // that ended it (the channels its close request stopped) take effect.
    for (const auto& entry : m_outermostReturnHooks)
        runGuarded(entry.second);
}

void Runtime::endProgram(int status) {
    if (!m_ended) {
        m_ended = true;
        m_exitStatus = status;
        m_deferred.clear();
        hideAllWindows();
        m_programEnd.end(status);
    }
    throw EndOfProgram{m_exitStatus};
}

void Runtime::throwIfEnded() const {
    if (m_ended)
        throw EndOfProgram{m_exitStatus};
}

int Runtime::msgBox(const std::string& prompt, int style, const std::string& title) {
    const int result = m_messageBox.show(prompt, style, title.empty() ? m_app.title : title);
    throwIfEnded();
    return result;
}

void Runtime::moveFocus(Control* control) {
    if (m_focused == control)
        return;
    m_focused = control;
    if (control && control->onGotFocus)
        control->onGotFocus();
}

void Runtime::forgetControl(Control* control) {
    if (m_focused == control)
        m_focused = nullptr;
    cancelDeferred(control);
}

void Runtime::deferUntilIdle(const void* owner, std::function<void()> task) {
    if (m_ended)
        return;
    cancelDeferred(owner);
    m_deferred.emplace_back(owner, std::move(task));
}

void Runtime::cancelDeferred(const void* owner) {
    std::erase_if(m_deferred, [owner](const auto& entry) { return entry.first == owner; });
}

void Runtime::runDeferred() noexcept {
    if (m_runningDeferred)
        return;
    m_runningDeferred = true;
    while (!m_deferred.empty() && !m_ended) {
        auto task = std::move(m_deferred.front().second);
        m_deferred.erase(m_deferred.begin());
        boundary(task);
    }
    m_runningDeferred = false;
}

std::string Runtime::errorReport(const RuntimeError& error) {
    return "Run-time error '" + std::to_string(error.number()) + "':\n\n" + error.description();
}

void Runtime::reportAndEnd(const RuntimeError& error) noexcept {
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
        m_messageBox.show(report, MsgBoxStyle::Critical, m_app.title);
    } catch (...) {
        // The report is best effort; the end of the program is not.
    }
    hideAllWindows();
    try {
        m_programEnd.end(m_exitStatus);
    } catch (...) {
    }
}

void Runtime::hideAllWindows() noexcept {
    for (Form* form : m_forms) {
        if (QWidget* window = form->window())
            window->hide();
    }
}

void Runtime::sessionEnding() {
    // The session ends: every loaded form gets its close request, as when
    // the user closes it.
    const std::vector<Form*> forms = m_forms;
    for (Form* form : forms) {
        if (m_ended)
            break;
        if (std::find(m_forms.begin(), m_forms.end(), form) == m_forms.end() || !form->isLoaded())
            continue;
        bool accept = true;
        form->closeRequested(accept);
    }
}

void Runtime::registerForm(Form* form) {
    m_forms.push_back(form);
}

void Runtime::unregisterForm(Form* form) {
    std::erase(m_forms, form);
}

}  // namespace lullabrook
