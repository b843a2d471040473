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

// What the command line asks for.
struct Arguments {
    bool report = false;
    std::filesystem::path folder;
    std::vector<std::string> fileNames;  // empty: every recording
};

// Reads the command line; false if it names no folder.
bool parseArguments(int argc, char** argv, Arguments& arguments) {
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--report") {
            arguments.report = true;
        } else {
            rest.push_back(arg);
        }
    }
    if (rest.empty()) {
        return false;
    }
    arguments.folder = rest[0];
    arguments.fileNames.assign(rest.begin() + 1, rest.end());
    return true;
}

// The recipes of the recordings the command line names, in the order of
// the recipes; all of them if it names none.
std::vector<const lullabrook::Recipe*> chosenRecipes(const std::vector<std::string>& fileNames) {
    std::vector<const lullabrook::Recipe*> work;
    for (const lullabrook::Recipe& recipe : lullabrook::recipes()) {
        const bool wanted = fileNames.empty() || std::find(fileNames.begin(), fileNames.end(),
                                                           recipe.fileName()) != fileNames.end();
        if (wanted) {
            work.push_back(&recipe);
        }
    }
    return work;
}

// Makes the recordings into the folder and returns the failures, one line
// each, naming the file and the cause. The recordings are independent of
// each other (each has its own seed), so they are made in parallel; the
// bytes do not depend on the order. With reports, each recording's
// mastering report goes into the report of the same index.
std::vector<std::string> makeRecordings(const std::vector<const lullabrook::Recipe*>& work,
                                        const std::filesystem::path& folder,
                                        std::vector<lullabrook::MasteringReport>* reports) {
    using namespace lullabrook;
    const Mastering mastering(kTargetLufs, kCeilingDb);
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
                    mastering.finish(recipe.make(loop, rng), reports != nullptr ? &(*reports)[job] : nullptr);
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
    return failures;
}

// Prints each recording's loudness, peaks, offset and limiting, one line
// each under a heading.
void printReports(const std::vector<const lullabrook::Recipe*>& work,
                  const std::vector<lullabrook::MasteringReport>& reports) {
    std::printf("%-24s %6s %9s %10s %10s %10s %9s %9s\n", "recording", "s", "LUFS", "peak dBFS", "true dBTP",
                "offset", "cut dB", "limited");
    for (std::size_t i = 0; i < work.size(); ++i) {
        std::printf("%-24s %6d %9.2f %10.2f %10.2f %10.1e %9.2f %8.3f%%\n", work[i]->fileName(),
                    work[i]->seconds, reports[i].loudness, reports[i].samplePeakDb, reports[i].truePeakDb,
                    reports[i].offset, reports[i].deepestCutDb, 100.0 * reports[i].limitedShare);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!parseArguments(argc, argv, arguments)) {
        std::fprintf(stderr, "usage: lullabrook_soundgen [--report] <folder> [file name ...]\n");
        return 2;
    }
    const std::vector<const lullabrook::Recipe*> work = chosenRecipes(arguments.fileNames);
    if (work.empty()) {
        std::fprintf(stderr, "lullabrook_soundgen: no such recording\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(arguments.folder, error);
    if (error) {
        std::fprintf(stderr, "lullabrook_soundgen: cannot create %s: %s\n", arguments.folder.c_str(),
                     error.message().c_str());
        return 1;
    }

    std::vector<lullabrook::MasteringReport> reports(work.size());
    const std::vector<std::string> failures =
        makeRecordings(work, arguments.folder, arguments.report ? &reports : nullptr);
    for (const auto& failure : failures) {
        std::fprintf(stderr, "lullabrook_soundgen: %s\n", failure.c_str());
    }
    if (arguments.report) {
        printReports(work, reports);
    }
    return failures.empty() ? 0 : 1;
}
