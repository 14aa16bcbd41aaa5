#include "interface/reader_control.h"

#include <algorithm>
#include <functional>
#include <system_error>

#include "imaging/line_slots.h"
#include "imaging/reader_activity.h"
#include "interface/scanner_state.h"
#include "platform/clock.h"
#include "transport/read_ring.h"

namespace kr4v {

namespace {

constexpr uint32_t kWaitSliceMs = 1000;

// Waits in short slices so that a fake clock still gives the reader real
// moments to finish; `totalMs` is measured on the library clock.
bool waitForReaderEnd(ReaderLife& life, uint32_t totalMs) {
    platform::Clock& clock = platform::clock();
    const uint64_t start = clock.nowMs();
    std::unique_lock lock(life.lock);
    while (!life.done) {
        const uint64_t waited = clock.nowMs() - start;
        if (waited >= totalMs) return false;
        const uint32_t slice = static_cast<uint32_t>(std::min<uint64_t>(kWaitSliceMs, totalMs - waited));
        clock.waitUntil(lock, life.ended, [&] { return life.done; }, slice);
    }
    return true;
}

// A reader blocked in a ring read waits up to the bulk-read time-out for
// data that will not come; cancelling the reads in flight ends that wait.
void cancelReaderReads() {
    cancelRingReads(scannerState.readRing);
}

uint32_t threadNumber(const std::thread& thread) {
    return static_cast<uint32_t>(std::hash<std::thread::id>{}(thread.get_id()));
}

}  // namespace

bool readerThreadStarted() { return scannerState.readerThread.joinable(); }

int32_t startReaderThread() {
    auto& s = scannerState;
    auto life = std::make_shared<ReaderLife>();
    std::shared_ptr<uint8_t[]> store = s.lineStore;
    const ReaderProc proc = s.readerProc;
    markReaderStarting();
    try {
        s.readerThread = std::thread([life, store, proc]() mutable {
            if (proc) proc();
            // The reader clears it itself; a reader that never ran must too.
            scannerState.readerActive.store(0, std::memory_order_release);
            wakeAllSlotWaiters();
            store.reset();
            std::lock_guard guard(life->lock);
            life->done = true;
            life->ended.notify_all();
        });
    } catch (const std::system_error&) {
        s.readerActive.store(0, std::memory_order_release);
        return 0;
    }
    s.readerLife = std::move(life);
    s.readerThreadId = threadNumber(s.readerThread);
    return 1;
}

int32_t endReaderThread() {
    auto& s = scannerState;
    if (!s.readerThread.joinable()) return 1;
    wakeAllSlotWaiters();
    bool ended = waitForReaderEnd(*s.readerLife, kReaderEndWaitMs);
    if (!ended) {
        cancelReaderReads();
        ended = waitForReaderEnd(*s.readerLife, kReaderEndWaitMs);
    }
    if (ended) {
        s.readerThread.join();
    } else {
        s.readerThread.detach();
    }
    s.readerLife.reset();
    s.readerThreadId = 0;
    return ended ? 1 : 0;
}

}  // namespace kr4v
