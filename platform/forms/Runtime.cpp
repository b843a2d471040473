/*
 * Builds the runtime's parts and ties them to the Qt application object, if there is one; message
 * boxes then go through the seam and check the error boundary before returning.
 */
#include "platform/forms/Runtime.h"

#include "platform/forms/FontSubstitutions.h"
#include "platform/forms/KeyRouter.h"

#include <QGuiApplication>
#include <QObject>

#include <utility>

namespace lullabrook {

// The header's member order matters: m_boundary reads m_app.title, and m_sessionEnd keeps a
// reference to m_boundary.
Runtime::Runtime(MessageBoxService& messageBox, ProgramEnd& programEnd, ShellService& shell,
                 std::string appPath)
    : m_app(AppInfo::inFolder(std::move(appPath))),
      m_messageBox(messageBox),
      m_shell(shell),
      m_boundary(messageBox, programEnd, m_app.title),
      m_sessionEnd(m_boundary),
      m_keyRouter(std::make_unique<KeyRouter>()),
      m_connections(std::make_unique<QObject>()) {
    installFontSubstitutions();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->installEventFilter(m_keyRouter.get());
        // Windows come and go with the program's own requests; only the end
        // of the program ends the process.
        QGuiApplication::setQuitOnLastWindowClosed(false);
#ifndef QT_NO_SESSIONMANAGER
        // With m_connections as context, the connection goes when the runtime does, so the lambda
        // never runs on a destroyed runtime.
        QObject::connect(app, &QGuiApplication::commitDataRequest, m_connections.get(),
                         [this](QSessionManager&) { sessionEnding(); });
#endif
    }
}

Runtime::~Runtime() = default;

int Runtime::msgBox(const std::string& prompt, int style, const std::string& title) {
    const int result = m_messageBox.show(prompt, style, title.empty() ? m_app.title : title);
    // The program may have ended while the box was open; the throw keeps the caller from carrying
    // on.
    throwIfEnded();
    return result;
}

}  // namespace lullabrook
