/*
 * Stands in for the message box, program end and shell services. Each fake appends what it was
 * given to a public vector and returns at once, so a test can read back, in order, what the
 * runtime asked for.
 */
#pragma once

#include "Seams.h"

#include <string>
#include <vector>

namespace lullabrook::test {

// Recording fakes for the outside effects of the runtime.
struct FakeMessageBox : MessageBoxService {
    struct Shown {
        std::string prompt;
        int style;
        std::string title;
    };
    std::vector<Shown> shown;
    int show(const std::string& prompt, int style, const std::string& title) override {
        shown.push_back({prompt, style, title});
        return kMsgBoxResultOk;
    }
};

struct FakeProgramEnd : ProgramEnd {
    std::vector<int> statuses;
    // Returns to its caller, so the code behind an end request goes on running in a test.
    void end(int status) override { statuses.push_back(status); }
};

struct FakeShell : ShellService {
    std::vector<std::string> addresses;
    std::int32_t result = 42;
    std::int32_t execute(const std::string& address) override {
        addresses.push_back(address);
        return result;
    }
};

}  // namespace lullabrook::test
