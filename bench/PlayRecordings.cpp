// Plays WAV files through the real sound layer for a while, for whole-process
// CPU measurements (not a test). Usage:
//   play_recordings <seconds> [volume] [file.wav ...]
// volume is in hundredths of a decibel (default -600). Without files it
// plays twelve 60-second noise recordings that it writes to a temporary
// folder first. At the end it prints the CPU time the process used while
// playing, as a share of one core, and its voluntary context switches per
// second (the wake-up rate).

#include "bench/WavFile.h"
#include "platform/RuntimeError.h"
#include "sound/BackendChoice.h"
#include "sound/mix/Recording.h"

#include <sys/resource.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

double cpuSeconds(const rusage& usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

std::vector<std::string> writeNoiseRecordings(const std::string& folder) {
    std::vector<std::string> paths;
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.1);
    for (int i = 0; i < 12; ++i) {
        std::vector<double> samples(60 * static_cast<std::size_t>(lullabrook::kMixRate));
        for (double& s : samples)
            s = noise(random);
        paths.push_back(folder + "/noise" + std::to_string(i) + ".wav");
        lullabrook::bench::writeMonoWav16(paths.back(), samples, 22050);
    }
    return paths;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <seconds> [volume] [file.wav ...]\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const int volume = argc > 2 ? std::atoi(argv[2]) : -600;
    std::vector<std::string> files(argv + std::min(argc, 3), argv + argc);
    std::string folder;
    if (files.empty()) {
        // A folder of its own in $TMPDIR (or /tmp), removed at the end.
        std::error_code error;
        const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
        if (error) {
            std::fprintf(stderr, "play_recordings: no folder for temporary files: %s\n", error.message().c_str());
            return 1;
        }
        std::string pattern = (temporary / "lullabrook-play-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror(("play_recordings: cannot make a folder " + pattern).c_str());
            return 1;
        }
        folder = pattern;
        try {
            files = writeNoiseRecordings(folder);
        } catch (const std::runtime_error& error) {
            std::fprintf(stderr, "play_recordings: %s\n", error.what());
            std::filesystem::remove_all(folder);
            return 1;
        }
    }
    try {
        auto system = lullabrook::createSoundSystem();
        auto device = system->createSoundDevice("");
        device->setCooperativeLevel(1, lullabrook::kCooperativeNormal);
        std::vector<std::shared_ptr<lullabrook::SoundBuffer>> buffers;
        for (const std::string& file : files) {
            lullabrook::BufferDescription description{0x80E2, 0};
            lullabrook::WaveFormat format{};
            buffers.push_back(device->createSoundBufferFromFile(file, description, format));
        }
        for (auto& buffer : buffers) {
            buffer->play(lullabrook::kPlayLooping);
            buffer->setVolume(volume);
        }
        device->commit();
        // Let the device open and settle before measuring.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("buffers %zu, %.1f s: cpu %.3f %% of one core, %.1f voluntary context switches/s\n",
                    buffers.size(), wall, 100.0 * (cpuSeconds(after) - cpuSeconds(before)) / wall,
                    double(after.ru_nvcsw - before.ru_nvcsw) / wall);
        for (auto& buffer : buffers) {
            buffer->stop();
            buffer->setCurrentPosition(0);
        }
        device->commit();
    } catch (const lullabrook::RuntimeError& error) {
        std::fprintf(stderr, "error %d: %s\n", error.number(), error.description().c_str());
        if (!folder.empty())
            std::filesystem::remove_all(folder);
        return 1;
    }
    if (!folder.empty())
        std::filesystem::remove_all(folder);
    return 0;
}
