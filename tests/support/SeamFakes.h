#pragma once

#include "platform/forms/Seams.h"

#include <functional>
#include <string>
#include <vector>

// Recording fakes of the forms runtime's outside effects, shared by the
// runtime's own tests and the program's GUI tests.
namespace lullabrook::test {

// Message boxes that write down what they were asked to show and answer OK
// at once, so that no test blocks on a modal window.
class FakeMessageBox : public MessageBoxService {
public:
    struct Shown {
        std::string prompt;
        int style;
        std::string title;
    };
    int show(const std::string& prompt, int style, const std::string& title) override {
        shown.push_back({prompt, style, title});
        if (onShow)
            onShow();
        return kMsgBoxResultOk;
    }
    std::vector<Shown> shown;
    // Runs while the box is up, so a test can look at the windows behind it.
    std::function<void()> onShow;
};

// The end of the program, written down instead of carried out.
class FakeProgramEnd : public ProgramEnd {
public:
    void end(int status) override { statuses.push_back(status); }
    std::vector<int> statuses;
};

// The desktop shell: answers with a preset result and keeps the addresses.
class FakeShell : public ShellService {
public:
    std::int32_t execute(const std::string& address) override {
        addresses.push_back(address);
        return result;
    }
    std::int32_t result = 42;
    std::vector<std::string> addresses;
};

}  // namespace lullabrook::test
