#pragma once

#include "CommandButton.h"
#include "Containers.h"
#include "Form.h"
#include "HScrollBar.h"
#include "KeyInput.h"
#include "Label.h"
#include "Runtime.h"
#include "SeamFakes.h"
#include "Timer.h"

#include <QApplication>
#include <QTest>

#include <memory>

#include <functional>
#include <string>
#include <vector>

namespace lullabrook::test {

using lullabrook::testing::FakeMessageBox;
using lullabrook::testing::FakeProgramEnd;
using lullabrook::testing::FakeShell;
using lullabrook::testing::typeKey;

// A form whose design and controls a test sets up with callbacks, and which
// records its events in one log so that tests can check their order.
class TestForm : public Form {
public:
    TestForm(Runtime& runtime, std::string name, std::vector<std::string>& log)
        : Form(runtime, std::move(name)), m_log(log) {}

    FormDesign formDesign;
    std::function<void(TestForm&)> build;  // creates the controls
    std::function<void()> onLoad;
    std::function<void()> onQueryUnload;
    std::function<void(int)> onKeyPress;

    template <class T>
    T& make(QWidget* parent = nullptr) {
        return add<T>(parent);
    }
    using Form::addMenu;
    using Form::addMenuItem;

    int loads = 0;
    std::vector<Control*> controls;  // released at unload, like a program's pointers

protected:
    FormDesign design() const override { return formDesign; }
    void createControls() override {
        if (build)
            build(*this);
    }
    void releaseControls() override { controls.clear(); }
    void Form_Load() override {
        ++loads;
        m_log.push_back(name() + ".Load");
        if (onLoad)
            onLoad();
    }
    void Form_QueryUnload() override {
        m_log.push_back(name() + ".QueryUnload");
        if (onQueryUnload)
            onQueryUnload();
    }
    void Form_KeyPress(int keyAscii) override {
        m_log.push_back(name() + ".KeyPress " + std::to_string(keyAscii));
        if (onKeyPress)
            onKeyPress(keyAscii);
    }

private:
    std::vector<std::string>& m_log;
};

// The name of a key, for test traces (QTest::toString hands over its memory).
inline std::string keyName(Qt::Key key) {
    const std::unique_ptr<char[]> name(QTest::toString(key));
    return name.get();
}

// The runtime with recording fakes, and the event log.
struct RuntimeFixture {
    FakeMessageBox messageBox;
    FakeProgramEnd programEnd;
    FakeShell shell;
    std::vector<std::string> log;
    Runtime runtime{messageBox, programEnd, shell, "/opt/lullabrook"};

    // Lets deferred deletes and queued events run.
    static void settle() {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
};

}  // namespace lullabrook::test
