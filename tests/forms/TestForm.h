#pragma once

#include "platform/forms/CommandButton.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"
#include "platform/forms/HScrollBar.h"
#include "platform/forms/Label.h"
#include "platform/forms/Runtime.h"
#include "platform/forms/Timer.h"
#include "tests/support/KeyInput.h"
#include "tests/support/SeamFakes.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lullabrook::test {

using lullabrook::test::FakeMessageBox;
using lullabrook::test::FakeProgramEnd;
using lullabrook::test::FakeShell;
using lullabrook::test::typeKey;

// The controls a test made, as a form's design keeps its own: the ones that
// are gone (at the unload) no longer count.
class MadeControls {
public:
    void push_back(Control* control) { m_controls.emplace_back(control); }
    std::size_t size() const {
        return static_cast<std::size_t>(std::count_if(
            m_controls.begin(), m_controls.end(), [](const QPointer<Control>& c) { return !c.isNull(); }));
    }
    bool empty() const { return size() == 0; }

private:
    std::vector<QPointer<Control>> m_controls;
};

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
    MadeControls controls;

protected:
    FormDesign design() const override { return formDesign; }
    void createControls() override {
        if (build)
            build(*this);
    }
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
