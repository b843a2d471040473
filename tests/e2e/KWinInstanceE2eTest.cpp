// A second start in a KWin Wayland session, with a private sound server:
// the mixer lies under another program's window, which is also the launcher
// the user starts the program from; the launcher asks KWin for an
// activation token and hands it to the second start (XDG_ACTIVATION_TOKEN).
// KWin then activates the running mixer and puts it in front of the other
// window, and the second start ends with status 0.

#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/KWinSession.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <algorithm>
#include <optional>

namespace lullabrook::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kOtherCaption = "Another program";

class KWinInstanceE2eTest : public E2eFixture {
protected:
    void SetUp() override {
        if (const std::string why = firstMissing({KWinSession::missingReason(), soundServerMissing()});
            !why.empty())
            GTEST_SKIP() << why;
        m_kwin = std::make_unique<KWinSession>();
        setUpHearing();
    }
    void TearDown() override {
        for (auto& program : m_programs)
            program->stop();
        if (m_launcher)
            m_launcher->stop();
    }

    Subprocess& start(const std::vector<std::string>& launcherVariables = {}) {
        m_programs.push_back(launch(withVariables(
            m_kwin->programEnvironment(m_server->clientEnvironment(), m_folder->runtimeFolder()),
            launcherVariables)));
        return *m_programs.back();
    }

    // The first line from now on that the launcher writes and that starts
    // with prefix, within timeout; the lines before it are passed over.
    std::optional<std::string> launcherSays(const std::string& prefix, std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (const auto line = launcherLine(deadline))
            if (line->starts_with(prefix))
                return line;
        return std::nullopt;
    }

    // The next line the launcher writes, before the deadline.
    std::optional<std::string> launcherLine(Clock::time_point deadline) {
        for (;;) {
            if (const auto end = m_launcherOutput.find('\n'); end != std::string::npos) {
                std::string line = m_launcherOutput.substr(0, end);
                m_launcherOutput.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd entry{m_launcher->outputFd(), POLLIN, 0};
            if (left <= 0ms || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char bytes[256];
            const ssize_t got = ::read(m_launcher->outputFd(), bytes, sizeof bytes);
            if (got <= 0)
                return std::nullopt;
            m_launcherOutput.append(bytes, static_cast<std::size_t>(got));
        }
    }

    // Whether KWin's stack has `upper` above `lower`.
    static bool above(const KWinSession::Report& report, const std::string& upper, const std::string& lower) {
        const auto up = std::find(report.stack.begin(), report.stack.end(), upper);
        const auto low = std::find(report.stack.begin(), report.stack.end(), lower);
        return up != report.stack.end() && low != report.stack.end() && up > low;
    }

    std::unique_ptr<KWinSession> m_kwin;
    std::vector<std::unique_ptr<Subprocess>> m_programs;
    std::unique_ptr<Subprocess> m_launcher;
    std::string m_launcherOutput;
};

TEST_F(KWinInstanceE2eTest, ASecondStartWithTheLaunchersTokenBringsACoveredMixerToTheFront) {
    Subprocess& first = start();
    ASSERT_TRUE(pollUntil(
        [&] {
            const auto report = m_kwin->lastReport();
            return std::count(report.stack.begin(), report.stack.end(), kMainCaption) == 1;
        },
        20s))
        << "the mixer is not on the screen: " << KWinSession::describe(m_kwin->lastReport());

    m_launcher = std::make_unique<Subprocess>(Subprocess::Options{
        {LULLABROOK_WAYLAND_LAUNCHER, "1024", "768", kOtherCaption},
        withVariables(currentEnvironment(), {"WAYLAND_DISPLAY=" + m_kwin->displayName()}),
        true});
    EXPECT_TRUE(launcherSays("activated", 10s)) << "the other window was not activated";
    ASSERT_TRUE(pollUntil(
        [&] {
            const auto report = m_kwin->lastReport();
            return report.active == kOtherCaption && above(report, kOtherCaption, kMainCaption);
        },
        10s))
        << "the other window does not cover the mixer: " << KWinSession::describe(m_kwin->lastReport());

    ASSERT_EQ(::kill(m_launcher->pid(), SIGUSR1), 0);
    const std::optional<std::string> tokenLine = launcherSays("token ", 10s);
    ASSERT_TRUE(tokenLine) << "KWin gave the launcher no token";
    const std::string token = tokenLine->substr(6);

    Subprocess& second = start({"XDG_ACTIVATION_TOKEN=" + token});
    const std::optional<int> status = second.waitFor(15s);
    ASSERT_TRUE(status) << "the second start did not end";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(pollUntil(
        [&] {
            const auto report = m_kwin->lastReport();
            return report.active == kMainCaption && above(report, kMainCaption, kOtherCaption);
        },
        10s))
        << "the mixer is not active in front of the other window: " << KWinSession::describe(m_kwin->lastReport());
    EXPECT_TRUE(launcherSays("inactive", 5s)) << "the other window is still active";
    EXPECT_TRUE(first.running()) << "the first instance ended";
}

}  // namespace
}  // namespace lullabrook::test
