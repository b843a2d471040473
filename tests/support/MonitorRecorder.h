#pragma once

#include "tests/support/Subprocess.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lullabrook::test {

// Records the monitor of a sink with parec, into memory: float32, one
// channel, at the rate it is asked for. It speaks PulseAudio's protocol, so
// it records from PulseAudio and from PipeWire's pulse server alike. parec
// is stopped by its process id.
class MonitorRecorder {
public:
    MonitorRecorder(const std::string& serverAddress, const std::string& sinkName, int rate);
    ~MonitorRecorder();  // stops parec
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    // Samples recorded so far (float, one channel, at the sink's rate).
    std::size_t sampleCount() const;
    std::vector<float> samples(std::size_t from = 0) const;
    // Waits until at least count samples are there; false at the deadline.
    bool waitForSamples(std::size_t count, std::chrono::milliseconds timeout) const;
    pid_t pid() const { return m_process->pid(); }

private:
    void readLoop();

    std::unique_ptr<Subprocess> m_process;
    mutable std::mutex m_mutex;
    std::vector<float> m_samples;
    std::string m_partial;  // bytes of a sample split between two reads
    std::thread m_reader;
};

}  // namespace lullabrook::test
