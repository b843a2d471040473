// The single-instance guard in one process: the lock is per open file, so a
// second claim in the same process meets the first as another start would.
// A later start runs on a thread of its own while the test's event loop
// lets the first instance answer.

#include "app/SingleInstance.h"
#include "app/WindowActivation.h"
#include "tests/app/AppHarness.h"
#include "tests/support/Subprocess.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <future>

namespace lullabrook {
// Outcomes by name in failure messages.
inline void PrintTo(SingleInstance::Outcome outcome, std::ostream* out) {
    static const char* const names[] = {"First", "HandedOver", "NoAnswer", "NotUnderstood", "Unguarded"};
    *out << names[static_cast<int>(outcome)];
}
}  // namespace lullabrook

namespace lullabrook::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Outcome = SingleInstance::Outcome;
using Reply = SingleInstance::Reply;

InstanceRequest raiseRequest() {
    return InstanceRequest(std::string(InstanceRequest::kRaise));
}

// The later start's half of the wire, as text, against the running
// instance's reading of it: what parse() takes and what it refuses.
TEST(InstanceRequest, CarriesAVerbAndNamedArgumentsAndRefusesAnythingElse) {
    InstanceRequest request("stop-after");
    EXPECT_TRUE(request.add("minutes", "30"));
    EXPECT_TRUE(request.add("startup-id", "menu/launcher 42_TIME1234=x"));
    EXPECT_FALSE(request.add("minutes", "40")) << "a name twice";
    EXPECT_EQ(request.encode(), "stop-after\nminutes=30\nstartup-id=menu/launcher 42_TIME1234=x\n\n");
    const std::optional<InstanceRequest> back = InstanceRequest::parse(request.encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->verb(), "stop-after");
    EXPECT_EQ(back->argument("minutes"), "30");
    EXPECT_EQ(back->argument("startup-id"), "menu/launcher 42_TIME1234=x");
    EXPECT_EQ(back->argument("seconds"), std::nullopt);

    const std::string longValue(InstanceRequest::kLongestValue + 1, 'a');
    std::string manyArguments = "raise\n";
    for (std::size_t i = 0; i <= InstanceRequest::kMostArguments; ++i)
        manyArguments += "a" + std::to_string(i) + "=\n";
    const struct {
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"raise\n\n", true},
        {"raise\nstartup-id=\n\n", true},
        {"raise\n", false},                        // not ended
        {"raise\n\nraise\n\n", false},            // two requests
        {"\n\n", false},                           // no verb
        {"Raise\n\n", false},                      // not a verb's letters
        {"-raise\n\n", false},
        {"raise\nstartup-id\n\n", false},          // no value
        {"raise\n=x\n\n", false},                  // no name
        {"raise\na=1\na=2\n\n", false},            // a name twice
        {"raise\na=tab\tin\n\n", false},           // a control character
        {"raise\na=\xc3\xa9\n\n", false},          // not ASCII
        {std::string("raise\na=x\0y\n\n", 12), false},
        {"raise\na=" + longValue + "\n\n", false},
        {manyArguments + "\n", false},
        {"raise" + std::string(InstanceRequest::kLongest, ' ') + "\n\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 40));
        EXPECT_EQ(InstanceRequest::parse(c.bytes).has_value(), c.accepted);
    }
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lullabrook-instance-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = m_root = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // A later start's claim on a thread, while the event loop runs here.
    Outcome claimWhileServing(std::chrono::milliseconds patience) {
        auto later = std::async(std::launch::async,
                                [&] { return SingleInstance::claim(m_folder, patience, raiseRequest())->outcome(); });
        while (later.wait_for(0ms) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return later.get();
    }

    std::string m_root;
    std::string m_folder;  // the runtime folder: the root or one under it
};

TEST_F(SingleInstanceTest, ALaterStartIsAnsweredAndTheFirstBringsItsMixerToTheFront) {
    const auto first = SingleInstance::claim(m_folder, 1000ms, raiseRequest());
    ASSERT_EQ(first->outcome(), Outcome::First) << first->message();
    int requests = 0;
    first->answer([&](const InstanceRequest& request) {
        EXPECT_EQ(request.verb(), "raise");
        return ++requests, Reply::Done;
    });
    EXPECT_EQ(claimWhileServing(5000ms), Outcome::HandedOver);
    EXPECT_EQ(claimWhileServing(5000ms), Outcome::HandedOver);
    EXPECT_EQ(requests, 2);
}

// An instance that is ending says so; the later start waits for the lock,
// which here never comes free, and ends with a message at its deadline.
TEST_F(SingleInstanceTest, AnEndingInstanceOrOneThatNeverAnswersLeavesTheLaterStartWithAMessage) {
    const auto first = SingleInstance::claim(m_folder, 1000ms, raiseRequest());
    ASSERT_EQ(first->outcome(), Outcome::First);
    first->answer([](const InstanceRequest&) { return Reply::Ending; });
    EXPECT_EQ(claimWhileServing(400ms), Outcome::NoAnswer);

    // A hung holder of the lock: nobody accepts the request.
    const std::string other = m_folder + "/hung";
    fs::create_directory(other);
    fs::permissions(other, fs::perms::owner_all, fs::perm_options::replace);
    const int lock = ::open((other + "/lullabrook.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const auto later = SingleInstance::claim(other, 300ms, raiseRequest());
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

    auto first = SingleInstance::claim(m_folder, 1000ms, raiseRequest());
    ASSERT_EQ(first->outcome(), Outcome::First) << first->message();
    Subprocess child({{"sleep", "30"}, {}, false, false});
    first.reset();
    const auto next = SingleInstance::claim(m_folder, 300ms, raiseRequest());
    EXPECT_EQ(next->outcome(), Outcome::First) << next->message();
    child.stop();
}

// A runtime folder whose path is longer than a socket address holds (107
// characters): the socket is reached through the folder's descriptor, and
// the request arrives whole, arguments and all. A verb the running instance
// does not know is answered so.
TEST_F(SingleInstanceTest, AFolderOfAnyPathLengthCarriesTheRequestWhole) {
    std::string deep = m_folder;
    while (deep.size() < 200)
        deep += "/a-runtime-folder-deep-down";
    fs::create_directories(deep);
    fs::permissions(deep, fs::perms::owner_all, fs::perm_options::replace);
    m_folder = deep;

    const auto first = SingleInstance::claim(m_folder, 1000ms, raiseRequest());
    ASSERT_EQ(first->outcome(), Outcome::First) << first->message();
    EXPECT_TRUE(fs::is_socket(m_folder + "/lullabrook.socket"));
    std::vector<std::string> seen;
    first->answer([&](const InstanceRequest& request) {
        seen.push_back(request.verb() + " " + request.argument("startup-id").value_or("-"));
        return request.verb() == "raise" ? Reply::Done : Reply::Unknown;
    });
    InstanceRequest raise = raiseRequest();
    ASSERT_TRUE(raise.add("startup-id", "launcher-7_TIME99"));
    auto later = std::async(std::launch::async, [&] { return SingleInstance::claim(m_folder, 5000ms, raise); });
    while (later.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(later.get()->outcome(), Outcome::HandedOver);

    auto unknown = std::async(std::launch::async,
                              [&] { return SingleInstance::claim(m_folder, 5000ms, InstanceRequest("bogus")); });
    while (unknown.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const auto refused = unknown.get();
    EXPECT_EQ(refused->outcome(), Outcome::NotUnderstood);
    EXPECT_NE(refused->message().find("'bogus'"), std::string::npos) << refused->message();
    EXPECT_EQ(seen, (std::vector<std::string>{"raise launcher-7_TIME99", "bogus -"}));
}

// Another user's process: it cannot reach the socket in the private folder,
// and when the folder is opened to everyone after the start, the running
// instance closes its connection without an answer and without acting on
// it. The tests run as root, whose child becomes the user nobody.
TEST_F(SingleInstanceTest, AnotherUsersRequestIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run a process as another user";
    const auto first = SingleInstance::claim(m_folder, 1000ms, raiseRequest());
    ASSERT_EQ(first->outcome(), Outcome::First) << first->message();
    int requests = 0;
    first->answer([&](const InstanceRequest&) { return ++requests, Reply::Done; });
    const std::string path = m_folder + "/lullabrook.socket";

    // What a process of the user nobody met: 10 the kernel refused the
    // connection, 11 the instance closed it without an answer, 12 it
    // answered, 13 the child could not set itself up.
    const auto otherUserAsks = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(13);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                ::_exit(errno == EACCES ? 10 : 13);
            const std::string request = raiseRequest().encode();
            if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
                ::_exit(11);  // closed before the request was read
            char answer[16];
            const ssize_t got = ::recv(fd, answer, sizeof answer, 0);
            // Closed with the request unread: end of file, or a reset.
            ::_exit(got > 0 ? 12 : got == 0 || errno == ECONNRESET ? 11 : 13);
        }
        int status = 0;
        while (::waitpid(child, &status, WNOHANG) == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(otherUserAsks(), 10) << "the private folder let another user through";
    fs::permissions(m_folder, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec,
                    fs::perm_options::replace);
    fs::permissions(path, fs::perms::all, fs::perm_options::replace);
    EXPECT_EQ(otherUserAsks(), 11) << "the instance answered another user";
    EXPECT_EQ(requests, 0);
    // This user's own later start is still answered.
    fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(claimWhileServing(5000ms), Outcome::HandedOver);
    EXPECT_EQ(requests, 1);
}

// A folder that is not the user's own: the program starts without the
// check, and says why.
TEST_F(SingleInstanceTest, AFolderThatIsNotPrivateOrMissingLeavesTheStartUnguarded) {
    fs::permissions(m_folder, fs::perms::all, fs::perm_options::replace);
    for (const std::string& folder : {m_folder, m_folder + "/missing"}) {
        SCOPED_TRACE(folder);
        const auto instance = SingleInstance::claim(folder, 300ms, raiseRequest());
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

// A minimised mixer is restored before it is brought to the front.
TEST(SecondStart, RestoresAMinimisedMixer) {
    AppHarness h;
    ASSERT_TRUE(h.startUp());
    h.main().window()->showMinimized();
    ASSERT_TRUE(h.main().window()->isMinimized());
    EXPECT_TRUE(h.app->bringToFront("launcher-1_TIME42", "token"));
    EXPECT_FALSE(h.main().window()->isMinimized());
    EXPECT_EQ(h.focusedVolume(), 2);
}

// What a startup id says of the time of the user's click, and the message
// that ends its startup, quoted where the id needs it.
TEST(WindowActivation, ReadsTheStartupIdsTimeAndQuotesItsRemoval) {
    const struct {
        const char* id;
        std::optional<std::uint32_t> time;
        const char* removal;
    } cases[] = {
        {"launcher-42_TIME1234", 1234u, "remove: ID=launcher-42_TIME1234"},
        {"host;1;2;3_TIME4294967295", 4294967295u, "remove: ID=host;1;2;3_TIME4294967295"},
        {"no-time", std::nullopt, "remove: ID=no-time"},
        {"a_TIME", std::nullopt, "remove: ID=a_TIME"},
        {"a_TIME12x", std::nullopt, "remove: ID=a_TIME12x"},
        {"a_TIME4294967296", std::nullopt, "remove: ID=a_TIME4294967296"},
        {"a_TIME0", std::nullopt, "remove: ID=a_TIME0"},
        {"with space\"quote\\_TIME7", 7u, "remove: ID=\"with space\\\"quote\\\\_TIME7\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(WindowActivation::timeOfStartupId(c.id), c.time);
        EXPECT_EQ(WindowActivation::removeMessage(c.id), c.removal);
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
