#pragma once

#include <string>
#include <string_view>

namespace lullabrook {

class Runtime;

// The product's web address (product::kHost): a bare host name, handed to
// the desktop exactly as it stands. The main window shows it in lower case as
// its caption, the visit buttons as it stands.
std::string_view productHostName();
std::string visitButtonCaption();

// Opens the product's web site in the user's default browser. When the
// desktop reports failure (a result of 32 or less), says so in a message box;
// either way the calling window stays as it was.
void launchWebSite(Runtime& runtime);

}  // namespace lullabrook
