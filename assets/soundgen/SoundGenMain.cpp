// The sound generator: writes the program's twelve recordings into the
// SoundFiles folder of the application folder. The build runs it; it can be
// run by hand to make the recordings anywhere:
//
//   lullabrook_soundgen [--report] <folder> [file name ...]
//
// With file names, only those recordings are made. --report prints each
// recording's loudness, peaks and offset.

#include "assets/soundgen/Mastering.h"
#include "assets/soundgen/Recipes.h"
#include "assets/soundgen/WavWriter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every recording is brought to the same integrated loudness, with its
// sample peaks kept under -3.3 dBFS: 0.3 dB of margin below the -3 dBFS the
// asset tests hold every recording to, which keeps one recording played
// alone at full volume 2 dB below the mixer's peak limiter (-1 dBFS), so
// that it plays unchanged.
constexpr double kTargetLufs = -24.0;
constexpr double kCeilingDb = -3.3;

}  // namespace

int main(int argc, char** argv) {
    using namespace lullabrook;

    bool report = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--report") {
            report = true;
        } else {
            args.push_back(arg);
        }
    }
    if (args.empty()) {
        std::fprintf(stderr, "usage: lullabrook_soundgen [--report] <folder> [file name ...]\n");
        return 2;
    }
    const std::filesystem::path folder = args[0];
    std::vector<const Recipe*> work;
    for (const Recipe& recipe : recipes()) {
        bool wanted = args.size() == 1;
        for (std::size_t i = 1; i < args.size(); ++i) {
            wanted = wanted || args[i] == recipe.fileName();
        }
        if (wanted) {
            work.push_back(&recipe);
        }
    }
    if (work.empty()) {
        std::fprintf(stderr, "lullabrook_soundgen: no such recording\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "lullabrook_soundgen: cannot create %s: %s\n", folder.c_str(),
                     error.message().c_str());
        return 1;
    }

    // The recordings are independent of each other (each has its own seed),
    // so they are made in parallel; the bytes do not depend on the order.
    const Mastering mastering(kTargetLufs, kCeilingDb);
    std::vector<MasteringReport> reports(work.size());
    std::vector<std::string> failures;
    std::mutex failuresMutex;
    std::atomic<std::size_t> nextJob = 0;
    const auto worker = [&] {
        for (std::size_t job = nextJob++; job < work.size(); job = nextJob++) {
            const Recipe& recipe = *work[job];
            try {
                const Loop loop(static_cast<std::size_t>(recipe.seconds) * kSampleRate);
                Random rng(recipe.seed);
                const auto samples =
                    mastering.finish(recipe.make(loop, rng), report ? &reports[job] : nullptr);
                WavWriter::write((folder / recipe.fileName()).string(), samples);
            } catch (const std::exception& e) {
                const std::lock_guard lock(failuresMutex);
                failures.push_back(std::string(recipe.fileName()) + ": " + e.what());
            }
        }
    };
    const unsigned threads =
        std::max(1u, std::min(std::thread::hardware_concurrency(), static_cast<unsigned>(work.size())));
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i) {
        pool.emplace_back(worker);
    }
    for (auto& thread : pool) {
        thread.join();
    }

    for (const auto& failure : failures) {
        std::fprintf(stderr, "lullabrook_soundgen: %s\n", failure.c_str());
    }
    if (report) {
        std::printf("%-24s %6s %9s %10s %10s %10s %9s %9s\n", "recording", "s", "LUFS", "peak dBFS",
                    "true dBTP", "offset", "cut dB", "limited");
        for (std::size_t i = 0; i < work.size(); ++i) {
            std::printf("%-24s %6d %9.2f %10.2f %10.2f %10.1e %9.2f %8.3f%%\n", work[i]->fileName(),
                        work[i]->seconds, reports[i].loudness, reports[i].samplePeakDb, reports[i].truePeakDb,
                        reports[i].offset, reports[i].deepestCutDb, 100.0 * reports[i].limitedShare);
        }
    }
    return failures.empty() ? 0 : 1;
}
