#include "emulator/line_pacer.h"

#include <chrono>

#ifdef __linux__
#include <pthread.h>
#endif

#include "emulator/data_pipe.h"

namespace kr4v::virt {

namespace {

// The pacer looks at the clock this often (real time); the clock it reads is
// the driver's, so under a fake clock lines come only as that clock moves.
constexpr std::chrono::milliseconds kPacerTick{1};

void pacerLoop(Core& core) {
    std::unique_lock guard(core.lock);
    while (!core.pacerStop) {
        produceDueLines(core);
        Completions done;
        serviceReads(core, done);
        if (!done.empty()) {
            guard.unlock();
            completeReads(done);
            guard.lock();
            continue;
        }
        core.pacerWake.wait_for(guard, kPacerTick);
    }
}

}  // namespace

void startPacer(Core& core) {
    core.pacerStop = false;
    core.pacer = std::thread([&core] { pacerLoop(core); });
#ifdef __linux__
    // Named, so that a profile or a benchmark tells the device's work apart.
    pthread_setname_np(core.pacer.native_handle(), "kr4v-pacer");
#endif
}

void stopPacer(Core& core) {
    {
        std::lock_guard guard(core.lock);
        core.pacerStop = true;
    }
    core.pacerWake.notify_all();
    if (core.pacer.joinable()) core.pacer.join();
}

}  // namespace kr4v::virt
