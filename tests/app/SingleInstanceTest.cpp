// The single-instance guard in one process: the lock is per open file, so a
// second claim in the same process meets the first as another start would.
// A later start runs on a thread of its own while the test's event loop
// lets the first instance answer.

#include "app/SingleInstance.h"
#include "tests/app/AppHarness.h"
#include "tests/support/Subprocess.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <filesystem>
#include <future>

namespace lullabrook {
// Outcomes by name in failure messages.
inline void PrintTo(SingleInstance::Outcome outcome, std::ostream* out) {
    static const char* const names[] = {"First", "HandedOver", "NoAnswer", "Unguarded"};
    *out << names[static_cast<int>(outcome)];
}
}  // namespace lullabrook

namespace lullabrook::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Outcome = SingleInstance::Outcome;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lullabrook-instance-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // A later start's claim on a thread, while the event loop runs here.
    Outcome claimWhileServing(std::chrono::milliseconds patience) {
        auto later = std::async(std::launch::async,
                                [&] { return SingleInstance::claim(m_folder, patience)->outcome(); });
        while (later.wait_for(0ms) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return later.get();
    }

    std::string m_folder;
};

TEST_F(SingleInstanceTest, ALaterStartIsAnsweredAndTheFirstBringsItsMixerToTheFront) {
    const auto first = SingleInstance::claim(m_folder, 1000ms);
    ASSERT_EQ(first->outcome(), Outcome::First) << first->message();
    int requests = 0;
    first->answer([&] { return ++requests, true; });
    EXPECT_EQ(claimWhileServing(5000ms), Outcome::HandedOver);
    EXPECT_EQ(claimWhileServing(5000ms), Outcome::HandedOver);
    EXPECT_EQ(requests, 2);
}

// An instance that is ending says so; the later start waits for the lock,
// which here never comes free, and ends with a message at its deadline.
TEST_F(SingleInstanceTest, AnEndingInstanceOrOneThatNeverAnswersLeavesTheLaterStartWithAMessage) {
    const auto first = SingleInstance::claim(m_folder, 1000ms);
    ASSERT_EQ(first->outcome(), Outcome::First);
    first->answer([] { return false; });
    EXPECT_EQ(claimWhileServing(400ms), Outcome::NoAnswer);

    // A hung holder of the lock: nobody accepts the request.
    const std::string other = m_folder + "/hung";
    fs::create_directory(other);
    fs::permissions(other, fs::perms::owner_all, fs::perm_options::replace);
    const int lock = ::open((other + "/lullabrook.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const auto later = SingleInstance::claim(other, 300ms);
    EXPECT_EQ(later->outcome(), Outcome::NoAnswer);
    EXPECT_NE(later->message().find(other + "/lullabrook.lock"), std::string::npos) << later->message();
    ::close(lock);
}

// A crash leaves the socket file, bound by nobody: the next start is first.
// And a process the program starts (the web browser) inherits neither the
// lock nor the socket, so it cannot keep the next start from being first.
TEST_F(SingleInstanceTest, NeitherACrashsSocketFileNorAChildProcessBlocksTheNextStart) {
    const std::string path = m_folder + "/lullabrook.socket";
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    ASSERT_TRUE(fs::exists(path));

    auto first = SingleInstance::claim(m_folder, 1000ms);
    ASSERT_EQ(first->outcome(), Outcome::First) << first->message();
    Subprocess child({{"sleep", "30"}, {}, false, false});
    first.reset();
    const auto next = SingleInstance::claim(m_folder, 300ms);
    EXPECT_EQ(next->outcome(), Outcome::First) << next->message();
    child.stop();
}

// A folder that is not the user's own: the program starts without the
// check, and says why.
TEST_F(SingleInstanceTest, AFolderThatIsNotPrivateOrMissingLeavesTheStartUnguarded) {
    fs::permissions(m_folder, fs::perms::all, fs::perm_options::replace);
    for (const std::string& folder : {m_folder, m_folder + "/missing"}) {
        SCOPED_TRACE(folder);
        const auto instance = SingleInstance::claim(folder, 300ms);
        EXPECT_EQ(instance->outcome(), Outcome::Unguarded);
        EXPECT_NE(instance->message().find(folder), std::string::npos) << instance->message();
    }
}

// What the first instance does with a request: the mixer's show, through
// the runtime's boundary, or once the handler that runs has returned.
TEST(SecondStart, BringsTheMixerInFrontOfTheSplashAtOnceOrAfterTheRunningHandler) {
    for (const bool inHandler : {false, true}) {
        SCOPED_TRACE(inHandler ? "in a handler" : "idle");
        AppHarness h;
        ASSERT_TRUE(h.startUp());
        ASSERT_EQ(h.runtime->focusedControl(), &h.about().closeButton());
        if (inHandler) {
            h.runtime->boundary([&] {
                EXPECT_TRUE(h.app->bringToFront());
                EXPECT_EQ(h.runtime->focusedControl(), &h.about().closeButton())
                    << "the handler was interrupted";
            });
        } else {
            EXPECT_TRUE(h.app->bringToFront());
        }
        EXPECT_EQ(h.focusedVolume(), 2) << "the mixer did not take the focus";
        EXPECT_TRUE(h.about().isVisible()) << "the splash stays until its time";
        QTRY_COMPARE(QApplication::activeWindow(), h.main().window());
    }
}

TEST(SecondStart, AnEndedProgramSaysItIsEnding) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    h.main().menuExit().action()->trigger();
    ASSERT_TRUE(h.runtime->hasEnded());
    EXPECT_FALSE(h.app->bringToFront());
}

}  // namespace
}  // namespace lullabrook::test
