/*
 * Runs parec as a child and gathers its raw output as floats on a reader thread, while callers
 * count, copy or wait for samples under one mutex. The pipe ends the thread: the destructor stops
 * the child first, the read then meets the end of the stream, and only so can the join return.
 */
#include "tests/support/MonitorRecorder.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace lullabrook::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

}  // namespace

MonitorRecorder::MonitorRecorder(const std::string& serverAddress, const std::string& sinkName, int rate) {
    m_process = std::make_unique<Subprocess>(Subprocess::Options{
        {"parec", "--server=" + serverAddress, "--device=" + sinkName + ".monitor", "--format=float32le",
         "--rate=" + std::to_string(rate), "--channels=1", "--raw", "--latency-msec=20"},
        {},
        true,
        true});
    // Started last, as the thread reads the child's pipe at once.
    m_reader = std::thread([this] { readLoop(); });
}

MonitorRecorder::~MonitorRecorder() {
    m_process->stop();
    m_reader.join();
}

void MonitorRecorder::readLoop() {
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(m_process->outputFd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        // Locked only after the read, which may block for long, so callers are not held up
        // meanwhile.
        std::lock_guard lock(m_mutex);
        m_partial.append(buffer, static_cast<std::size_t>(n));
        // A read can end inside a float: of 10 bytes, 8 become two samples and 2 wait in m_partial
        // for the next read.
        const std::size_t whole = m_partial.size() / sizeof(float);
        const std::size_t start = m_samples.size();
        m_samples.resize(start + whole);
        std::memcpy(m_samples.data() + start, m_partial.data(), whole * sizeof(float));
        m_partial.erase(0, whole * sizeof(float));
    }
}

std::size_t MonitorRecorder::sampleCount() const {
    std::lock_guard lock(m_mutex);
    return m_samples.size();
}

std::vector<float> MonitorRecorder::samples(std::size_t from) const {
    std::lock_guard lock(m_mutex);
    if (from >= m_samples.size())
        return {};
    return std::vector<float>(m_samples.begin() + static_cast<std::ptrdiff_t>(from), m_samples.end());
}

bool MonitorRecorder::waitForSamples(std::size_t count, std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    // The count is checked before the deadline, so a zero timeout still succeeds when enough
    // samples are there.
    while (sampleCount() < count) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

}  // namespace lullabrook::test
