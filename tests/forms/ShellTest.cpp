// The desktop shell launcher and the real message-box and end-of-program
// seams.
#include "DesktopShell.h"
#include "QtSeams.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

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

TEST(QtProgramEnd, BeforeTheEventLoopItOnlyKeepsTheStatus) {
    QtProgramEnd end;
    QWidget window;
    window.show();
    end.end(4);
    EXPECT_TRUE(end.ended());
    EXPECT_EQ(end.status(), 4);
    EXPECT_FALSE(window.isVisible());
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
