// A small program that drives the sound layer and ends the way the real
// program's main() does, for ProgramEndE2eTest: it plays the recording
// named by its first argument through the layer, waits until the file named
// by its second argument exists, lets go of the layer and ends. A function
// registered with atexit, which runs only once main() has returned, prints
// how many threads the process still has: the sound layer's threads must be
// gone by then, or the process must end without returning from main(), since
// static objects are destroyed after main() returns and a thread left
// running could use them.

#include "sound/engine/AbandonedThreads.h"
#include "sound/BackendChoice.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

void afterMain() {
    std::size_t threads = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++threads;
    std::printf("threads after main: %zu\n", threads);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace std::chrono_literals;
    if (argc != 3) {
        std::fprintf(stderr, "usage: sound_end_probe RECORDING.wav GO-FILE\n");
        return 2;
    }
    std::atexit(afterMain);
    {
        auto system = lullabrook::createSoundSystem();
        auto device = system->createSoundDevice("");
        device->setCooperativeLevel(0x1234, lullabrook::kCooperativeNormal);
        lullabrook::BufferDescription description{0x80E2, 0};
        lullabrook::WaveFormat format{};
        auto buffer = device->createSoundBufferFromFile(argv[1], description, format);
        buffer->play(lullabrook::kPlayLooping);
        buffer->setVolume(-600);
        device->commit();
        std::printf("playing\n");
        std::fflush(stdout);
        while (!std::filesystem::exists(argv[2]))
            std::this_thread::sleep_for(10ms);
        buffer->stop();
        device->commit();
    }
    // Not flushed on purpose: the end of the program must flush it.
    std::printf("released\n");
    return lullabrook::AbandonedThreads::endOfMain(0);
}
