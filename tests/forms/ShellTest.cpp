// The desktop shell launcher and the real message-box and end-of-program
// seams.
#include "platform/forms/QtSeams.h"
#include "platform/shell/DesktopShell.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace lullabrook;

namespace {

TEST(DesktopShell, OpensWebAddressesAndRefusesEverythingElse) {
    std::vector<QUrl> opened;
    DesktopShell shell([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    const std::vector<std::pair<std::string, std::string>> accepted = {
        {"lullabrook.example", "https://lullabrook.example"},
        {"lullabrook.example/help", "https://lullabrook.example/help"},
        {"localhost:8080", "https://localhost:8080"},
        {"http://lullabrook.example/x?y=1", "http://lullabrook.example/x?y=1"},
        {"HTTPS://Lullabrook.Example", "https://lullabrook.example"},
    };
    for (const auto& [address, url] : accepted) {
        SCOPED_TRACE(address);
        opened.clear();
        EXPECT_GT(shell.execute(address), 32);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].toString().toStdString(), url);
    }
    opened.clear();
    const std::vector<std::string> refused = {"",
                                              "ftp://lullabrook.example",
                                              "javascript:alert(1)",
                                              "file:///etc/passwd",
                                              "mailto:someone@lullabrook.example",
                                              "lullabrook example",
                                              "lullabrook.example\n",
                                              "http://",
                                              "https:///path",
                                              std::string("lullabrook\0.example", 19)};
    for (const std::string& address : refused) {
        SCOPED_TRACE(address);
        EXPECT_LE(shell.execute(address), 32);
    }
    EXPECT_TRUE(opened.empty()) << "nothing refused reaches the desktop";
}

TEST(DesktopShell, TheDesktopsFailureIsAFailureResult) {
    int calls = 0;
    DesktopShell shell([&](const QUrl&) {
        ++calls;
        return false;
    });
    EXPECT_LE(shell.execute("lullabrook.example"), 32);
    EXPECT_LE(shell.execute("lullabrook.example"), 32);
    EXPECT_EQ(calls, 2) << "every launch is one call";
}

// A desktop opener of the test's own first on PATH: a shell script that
// notes its argument and process id, then ends with a given status or keeps
// running as a browser would.
class FakeOpener {
public:
    explicit FakeOpener(const std::string& body) {
        std::string pattern = (std::filesystem::temp_directory_path() / "lullabrook-opener-XXXXXX").string();
        m_folder = ::mkdtemp(pattern.data());
        const std::string script = m_folder + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\necho $$ > '" << m_folder << "/pid'\necho \"$1\" > '" << m_folder
                              << "/argument'\n"
                              << body << "\n";
        ::chmod(script.c_str(), 0755);
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(m_folder) + ":" + m_oldPath);
    }
    ~FakeOpener() {
        qputenv("PATH", m_oldPath);
        if (const pid_t running = pid(); running > 0)
            ::kill(running, SIGKILL);
        std::filesystem::remove_all(m_folder);
    }
    std::string argument() const { return read("argument"); }
    pid_t pid() const {
        const std::string text = read("pid");
        return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
    }

private:
    std::string read(const std::string& name) const {
        std::ifstream in(m_folder + "/" + name);
        std::string line;
        std::getline(in, line);
        return line;
    }
    std::string m_folder;
    QByteArray m_oldPath;
};

// The desktop's own opener decides: its exit status is the answer, and one
// that keeps running (the browser in its place) has taken the address.
TEST(DesktopShell, TheOpenersAnswerIsTheResult) {
    struct Case {
        const char* name;
        const char* body;
        bool opened;
    };
    const Case cases[] = {
        {"exits 0", "exit 0", true},
        {"exits 3, no method available", "exit 3", false},
        {"exits 4, the action failed", "exit 4", false},
        {"dies of a signal", "kill -KILL $$", false},
        {"keeps running", "exec sleep 60", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOpener opener(c.body);
        DesktopShell shell;
        const std::int32_t result = shell.execute("lullabrook.example");
        EXPECT_EQ(result > 32, c.opened) << "result " << result;
        EXPECT_EQ(opener.argument(), "https://lullabrook.example");
    }
}

TEST(DesktopShell, NoOpenerInstalledIsAFailure) {
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    const std::int32_t result = DesktopShell().execute("lullabrook.example");
    qputenv("PATH", oldPath);
    EXPECT_LE(result, 32);
}

// Before the event loop runs, the end hides the windows and leaves no exit
// behind: a loop started afterwards runs until it is left itself (after an
// early QCoreApplication::exit it would return at once).
TEST(QtProgramEnd, BeforeTheEventLoopItOnlyHidesTheWindows) {
    QtProgramEnd end;
    QWidget window;
    window.show();
    end.end(4);
    EXPECT_FALSE(window.isVisible());
    QEventLoop later;
    QTimer::singleShot(0, [&] { later.exit(3); });
    EXPECT_EQ(later.exec(), 3);
}

TEST(QtMessageBox, ShowsAModalBoxWithTheStylesIcon) {
    for (const auto& [style, icon] :
         {std::pair{0, QMessageBox::NoIcon}, std::pair{16, QMessageBox::Critical}}) {
        SCOPED_TRACE(style);
        bool seen = false;
        QTimer::singleShot(0, [&, icon = icon] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->icon(), icon);
            EXPECT_EQ(box->windowTitle(), QString("Error"));
            EXPECT_EQ(box->text(), QString("Browser unavailable at this time."));
            EXPECT_EQ(box->buttons().size(), 1);
            box->button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(QtMessageBox().show("Browser unavailable at this time.", style, "Error"), kMsgBoxResultOk);
        EXPECT_TRUE(seen);
    }
}

// Last in the program: after QCoreApplication::exit every new event loop
// returns at once until QCoreApplication::exec runs again, which is what the
// program wants after its end, and what no later test could live with.
TEST(QtProgramEndInEventLoop, LeavesEveryRunningLoopWithTheStatus) {
    QtProgramEnd end;
    int innerStatus = -1;
    QTimer::singleShot(0, [&] {
        QEventLoop inner;  // a modal dialog's loop inside the main one
        QTimer::singleShot(0, [&] { end.end(7); });
        innerStatus = inner.exec();
    });
    QEventLoop outer;
    EXPECT_EQ(outer.exec(), 7);
    EXPECT_EQ(innerStatus, 7);
}

}  // namespace
