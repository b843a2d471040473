/*
 * Turns an address string into an http or https URL, or refuses it, and passes an accepted URL to
 * the opener. execute() relies on webAddress(), which rejects blanks and control characters, asks
 * schemeOf() for the scheme, puts https in front when there is none, and lets QUrl parse the
 * result. The opener runs only once all these checks have passed.
 */
#include "platform/shell/DesktopShell.h"

#include "platform/shell/DesktopOpener.h"

#include <cctype>

namespace lullabrook {

DesktopShell::DesktopShell(Opener opener) : m_opener(std::move(opener)) {
    // Calling an empty std::function throws, so execute() depends on m_opener being filled here.
    if (!m_opener)
        m_opener = DesktopOpener();
}

namespace {

// The scheme at the start of address ("https" in "https://..."), or empty
// when address starts with a host name (a host with a port, "host:8080",
// has digits after the colon).
std::string schemeOf(const std::string& address) {
    const auto colon = address.find(':');
    if (colon == std::string::npos || colon == 0)
        return {};
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(address[i]);
        const bool allowed =
            std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        // A slash before the colon lands here: "host/a:b" has no scheme and becomes https, while
        // "mailto:x" yields "mailto" and is refused.
        if (!allowed)
            return {};
    }
    if (colon + 1 < address.size() && std::isdigit(static_cast<unsigned char>(address[colon + 1])))
        return {};
    std::string scheme = address.substr(0, colon);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

}  // namespace

std::optional<QUrl> DesktopShell::webAddress(const std::string& address) {
    if (address.empty())
        return std::nullopt;
    for (const char c : address) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass for control
        // characters.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            return std::nullopt;
    }
    const std::string scheme = schemeOf(address);
    std::string full = address;
    if (scheme.empty())
        full = "https://" + address;
    else if (scheme != "http" && scheme != "https")
        return std::nullopt;
    const QUrl url(QString::fromStdString(full), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    // Tests the scheme as QUrl parsed it, since that is what the opener receives.
    const QString urlScheme = url.scheme().toLower();
    if (urlScheme != QLatin1String("http") && urlScheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

std::int32_t DesktopShell::execute(const std::string& address) {
    const auto url = webAddress(address);
    if (!url)
        return kRefused;
    return m_opener(*url) ? kOpened : kDesktopFailed;
}

}  // namespace lullabrook
