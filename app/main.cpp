#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/MprisService.h"
#include "app/PlatformStart.h"
#include "app/RemoteControl.h"
#include "app/SingleInstance.h"
#include "platform/forms/QtSeams.h"
#include "platform/forms/Runtime.h"
#include "platform/shell/DesktopShell.h"
#include "sound/engine/AbandonedThreads.h"
#include "sound/BackendChoice.h"
#include "product/Product.h"

#include <QApplication>

#include <cstdlib>
#include <optional>
#include <iostream>

namespace {

// How long a later start waits for the running instance to answer, which it
// does once its own start-up is over.
constexpr std::chrono::milliseconds kInstancePatience(10000);

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A launcher's variable for the program it starts, when it is one that a
// request to the running instance can carry (printable and bounded; see
// InstanceRequest), else empty.
std::string launcherValue(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !lullabrook::InstanceRequest::validValue(value))
        return {};
    return value;
}

std::vector<std::string> argumentsOf(int argc, char* argv[]) {
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

// What this start asks of a running instance: to carry out what the command
// line asks of the mixer, or else to bring the mixer to the front, with what
// the launcher left.
lullabrook::InstanceRequest requestToTheRunningOne(const lullabrook::CommandLine& commandLine,
                                                   const std::string& startupId,
                                                   const std::string& activationToken) {
    using lullabrook::InstanceRequest;
    if (commandLine.drivesMixer())
        return lullabrook::RemoteControl::request(commandLine);
    InstanceRequest raise{std::string(InstanceRequest::kRaise)};
    if (!startupId.empty())
        raise.add(InstanceRequest::kStartupId, startupId);
    if (!activationToken.empty())
        raise.add(InstanceRequest::kActivationToken, activationToken);
    return raise;
}

// The whole program; everything it made is gone when it returns, but for
// the threads it had to leave running (AbandonedThreads).
int runProgram(int argc, char* argv[]) {
    using lullabrook::CommandLine;
    using lullabrook::InstanceRequest;
    using lullabrook::SingleInstance;

    // The command line first, before Qt looks for a display.
    const CommandLine commandLine = CommandLine::parse(argumentsOf(argc, argv));
    switch (commandLine.action()) {
        case CommandLine::Action::ShowHelp:
            std::cout << CommandLine::help();
            return 0;
        case CommandLine::Action::ShowVersion:
            std::cout << CommandLine::version() << '\n';
            return 0;
        case CommandLine::Action::Refuse:
            std::cerr << commandLine.error() << std::endl;
            return CommandLine::kRefusedStatus;
        case CommandLine::Action::Run:
            break;
    }

    // What a launcher left for the program that it starts: read before Qt,
    // which takes the startup id out of the environment.
    const std::string startupId = launcherValue("DESKTOP_STARTUP_ID");
    const std::string activationToken = launcherValue("XDG_ACTIVATION_TOKEN");

    // Then the display, which Qt's own options may name, and whatever of
    // the command line Qt leaves: every argument is judged before the check
    // for a running instance.
    const std::unique_ptr<QApplication> qtApp = lullabrook::PlatformStart::open(argc, argv);
    QApplication::setApplicationName(toQString(lullabrook::product::kTitle));
    QApplication::setDesktopFileName(toQString(lullabrook::product::kApplicationId));
    // Qt has taken out its own options; anything it left is not ours either.
    const CommandLine leftOver = CommandLine::leftOverByQt(argumentsOf(argc, argv));
    if (leftOver.action() == CommandLine::Action::Refuse) {
        std::cerr << leftOver.error() << std::endl;
        return CommandLine::kRefusedStatus;
    }

    // Then the running instance, if there is one: it brings its mixer to the
    // front, or carries out what the command line asks of the mixer, and
    // this start ends before it opens a window or a sound stream.
    const auto instance =
        SingleInstance::claim(SingleInstance::defaultFolder(), kInstancePatience,
                              requestToTheRunningOne(commandLine, startupId, activationToken));
    switch (instance->outcome()) {
        case SingleInstance::Outcome::HandedOver:
            return 0;
        case SingleInstance::Outcome::NoAnswer:
        case SingleInstance::Outcome::NotUnderstood:
            std::cerr << instance->message() << std::endl;
            return 1;
        case SingleInstance::Outcome::Unguarded:
            std::cerr << instance->message() << std::endl;
            break;
        case SingleInstance::Outcome::First:
            break;
    }

    lullabrook::QtMessageBox messageBox;
    lullabrook::QtProgramEnd programEnd;
    lullabrook::DesktopShell shell;
    lullabrook::Runtime runtime(messageBox, programEnd, shell);
    lullabrook::Application application(runtime, [] { return lullabrook::createSoundSystem(); });

    // Requests of later starts wait in the socket's queue until the event
    // loop runs, after start-up. One that drives the mixer before the remote
    // control exists (during a start-up that is failing, in its message
    // box's event loop) is told that the program is ending: the later start
    // then waits for the lock and starts the program itself.
    std::optional<lullabrook::RemoteControl> remote;
    instance->answer([&application, &remote](const InstanceRequest& request) {
        if (request.verb() == lullabrook::RemoteControl::kControl) {
            if (!remote || application.runtime().hasEnded())
                return SingleInstance::Reply::Ending;
            return remote->carryOut(request) ? SingleInstance::Reply::Done : SingleInstance::Reply::Unknown;
        }
        if (request.verb() != InstanceRequest::kRaise)
            return SingleInstance::Reply::Unknown;
        const bool raised = application.bringToFront(request.argument(InstanceRequest::kStartupId).value_or(""),
                                                     request.argument(InstanceRequest::kActivationToken).value_or(""));
        return raised ? SingleInstance::Reply::Done : SingleInstance::Reply::Ending;
    });
    if (!application.startUp())
        return runtime.exitStatus();
    remote.emplace(application);
    // The desktop's media controls reach the mixer over the session bus.
    const lullabrook::MprisService mediaControls(application, remote->mediaControls());
    // What this start's command line asks of the mixer, once it is up, as if
    // the user had asked it then.
    if (commandLine.drivesMixer()) {
        runtime.boundary([&] { remote->apply(commandLine.media(), commandLine.stopAfter()); });
        if (runtime.hasEnded())
            return runtime.exitStatus();
    }
    const int status = QApplication::exec();
    return runtime.hasEnded() ? runtime.exitStatus() : status;
}

}  // namespace

int main(int argc, char* argv[]) {
    // A sound server that hangs at the end leaves a thread of the sound
    // layer running; the program then ends without destroying its static
    // objects under it.
    return lullabrook::AbandonedThreads::endOfMain(runProgram(argc, argv));
}
