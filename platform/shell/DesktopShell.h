#pragma once

#include "platform/forms/Seams.h"

#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lullabrook {

// Opens a web address in the user's default browser through the desktop's
// opener (DesktopOpener: xdg-open, no shell in between), whose answer is the
// result. A bare host name such as
// "lullabrook.example" is taken as an https address. Only http and https
// addresses are opened; anything else is refused and nothing is started.
class DesktopShell : public ShellService {
public:
    // Results in the shell's convention: above 32 is success.
    static constexpr std::int32_t kOpened = 42;
    static constexpr std::int32_t kRefused = 2;         // not a web address
    static constexpr std::int32_t kDesktopFailed = 31;  // the desktop could not open it

    // The step that hands the address to the desktop; true when it did.
    using Opener = std::function<bool(const QUrl&)>;

    // Without an opener, DesktopOpener with its default bound.
    explicit DesktopShell(Opener opener = {});

    std::int32_t execute(const std::string& address) override;

    // The web address that address stands for, or nothing when it is not one.
    static std::optional<QUrl> webAddress(const std::string& address);

private:
    Opener m_opener;
};

}  // namespace lullabrook
