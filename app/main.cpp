#include "Application.h"
#include "DesktopShell.h"
#include "QtSeams.h"
#include "Runtime.h"
#include "SoundSystem.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName("Lullabrook");
    QApplication::setDesktopFileName("example.lullabrook.Lullabrook");

    lullabrook::QtMessageBox messageBox;
    lullabrook::QtProgramEnd programEnd;
    lullabrook::DesktopShell shell;
    lullabrook::Runtime runtime(messageBox, programEnd, shell);
    lullabrook::Application application(runtime, [] { return lullabrook::createSdlSoundSystem(); });

    if (!application.startUp())
        return runtime.exitStatus();
    const int status = QApplication::exec();
    return runtime.hasEnded() ? runtime.exitStatus() : status;
}
