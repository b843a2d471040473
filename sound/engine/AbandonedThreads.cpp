#include "sound/engine/AbandonedThreads.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace lullabrook {
namespace {

// Constant-initialised and trivially destroyed: valid from before main() to
// the very end of the process, whichever thread looks.
constinit std::atomic<int> g_running{0};

}  // namespace

void AbandonedThreads::add() {
    g_running.fetch_add(1, std::memory_order_acq_rel);
}

void AbandonedThreads::remove() {
    g_running.fetch_sub(1, std::memory_order_acq_rel);
}

int AbandonedThreads::running() {
    return g_running.load(std::memory_order_acquire);
}

int AbandonedThreads::endOfMain(int status) {
    if (running() == 0)
        return status;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace lullabrook
