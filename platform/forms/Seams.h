#pragma once

#include <cstdint>
#include <string>

// The outside effects that reach the program through the forms runtime.
// Each is an interface so that tests can put a recording fake in its place.

namespace lullabrook {

// Message-box styles.
namespace MsgBoxStyle {
inline constexpr int OkOnly = 0;
inline constexpr int Critical = 16;  // critical-stop icon and one OK button
}  // namespace MsgBoxStyle

inline constexpr int kMsgBoxResultOk = 1;

// A modal message box. title is never empty here: the runtime puts the
// application title in when the caller gives none.
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual int show(const std::string& prompt, int style, const std::string& title) = 0;
};

// The end of the program: every window closes at once without close
// requests, and the process ends with the status once control is back in
// the event loop (or at once when there is none yet).
class ProgramEnd {
public:
    virtual ~ProgramEnd() = default;
    virtual void end(int status) = 0;
};

// Opens a web address in the user's default browser. The result follows the
// desktop shell's convention: greater than 32 on success, 32 or less on failure.
class ShellService {
public:
    virtual ~ShellService() = default;
    virtual std::int32_t execute(const std::string& address) = 0;
};

}  // namespace lullabrook
