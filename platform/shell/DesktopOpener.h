#pragma once

#include <QUrl>

#include <chrono>
#include <string>

namespace lullabrook {

// Hands a web address to the desktop's opener, `xdg-open` on PATH, which
// finds the user's default browser on every Linux desktop, and tells whether
// the desktop took it. The opener's exit status decides: 0 is success,
// anything else (3: no method available, 4: the action failed, ...) is
// failure, and so is an opener that cannot be started at all. An opener
// still running after `bound` counts as success: in the desktops' generic
// fallback it runs the browser itself in the foreground. Such an opener is
// left running and reaped when it ends; nothing is killed.
class DesktopOpener {
public:
    // Long enough for the opener of every desktop to hand the address over
    // and end (well under a second when the browser is running already),
    // short enough that the window, which waits for the answer, is not
    // taken for hung.
    static constexpr std::chrono::milliseconds kDefaultBound{2000};

    explicit DesktopOpener(std::string program = "xdg-open", std::chrono::milliseconds bound = kDefaultBound);

    // Runs the opener with url as its one argument (no shell in between) and
    // waits for its answer, at most the bound.
    bool operator()(const QUrl& url) const;

private:
    std::string m_program;
    std::chrono::milliseconds m_bound;
};

}  // namespace lullabrook
