#pragma once

#include <QApplication>

#include <memory>
#include <string>

namespace lullabrook {

// Makes the program's QApplication, which opens the display. Where Qt cannot
// open one (no DISPLAY nor WAYLAND_DISPLAY, a display that does not answer,
// a platform that cannot start), Qt would print several lines about
// reinstalling and abort with a core dump; here the program instead writes
// one line on standard error that names the cause and ends with status 1.
// Qt's own messages of the attempt are printed as usual when it succeeds.
class PlatformStart {
public:
    static std::unique_ptr<QApplication> open(int& argc, char** argv);

    // The line for a failed start: what the environment lacks, or what Qt
    // said first about the display (qtSaid, may be empty).
    static std::string failureLine(const std::string& qtSaid);
};

}  // namespace lullabrook
