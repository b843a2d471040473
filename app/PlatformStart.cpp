#include "app/PlatformStart.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace lullabrook {

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// While QApplication is made: the messages Qt prints meanwhile, held back
// until it is known whether it could start.
std::vector<HeldMessage>* heldMessages = nullptr;

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] != '\0';
}

void holdOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        heldMessages->push_back({type, QByteArray(context.category ? context.category : ""), text});
        return;
    }
    // The fatal message is Qt's own advice to reinstall; what it said
    // before names the cause: the platform's own words first, else that the
    // plugin could not be loaded.
    std::string said;
    for (const HeldMessage& message : *heldMessages) {
        const bool generic = message.text.startsWith(QLatin1String("Could not load the Qt platform plugin"));
        if (said.empty() || !generic)
            said = message.text.trimmed().toStdString();
        if (!generic)
            break;
    }
    const std::string line = PlatformStart::failureLine(said) + "\n";
    // Nothing of the program exists yet that could need an orderly end;
    // Qt is in the middle of its constructor.
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(1);
}

}  // namespace

std::string PlatformStart::failureLine(const std::string& qtSaid) {
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("WAYLAND_SOCKET"))
        return "lullabrook: cannot start: no display to open: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return "lullabrook: cannot start: Qt could not open the display" + (qtSaid.empty() ? "" : " (" + qtSaid + ")");
}

std::unique_ptr<QApplication> PlatformStart::open(int& argc, char** argv) {
    std::vector<HeldMessage> held;
    heldMessages = &held;
    const QtMessageHandler previous = qInstallMessageHandler(holdOrEnd);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    heldMessages = nullptr;
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    return application;
}

}  // namespace lullabrook
