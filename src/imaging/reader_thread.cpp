#include "imaging/reader_thread.h"

#include <algorithm>

#include "imaging/line_slots.h"
#include "imaging/slot_wait.h"
#include "platform/clock.h"
#include "transport/read_ring.h"

namespace kr4v {

namespace {

constexpr uint32_t kWaitSliceMs = 1000;

}  // namespace

// Waits in short slices so that a replaced clock still gives the reader real
// moments to finish; `totalMs` is measured on the library clock.
bool ReaderThread::waitForEnd(Life& life, uint32_t totalMs) {
    platform::Clock& clock = platform::clock();
    const uint64_t start = clock.nowMs();
    std::unique_lock lock(life.lock);
    while (!life.done) {
        const uint64_t waited = clock.nowMs() - start;
        if (waited >= totalMs) return false;
        const auto slice = static_cast<uint32_t>(std::min<uint64_t>(kWaitSliceMs, totalMs - waited));
        clock.waitUntil(lock, life.ended, [&] { return life.done; }, slice);
    }
    return true;
}

bool ReaderThread::start(std::shared_ptr<ScanSession> session, ReaderProc proc) {
    auto life = std::make_shared<Life>();
    session->readerActive.store(1, std::memory_order_release);
    const bool started = thread_.start([life, session, proc]() {
        if (proc) proc(*session);
        // The reader clears it itself; a reader that never ran must too.
        publishWord(session->readerActive, 0);
        wakeAllSlotWaiters(*session);
        std::lock_guard guard(life->lock);
        life->done = true;
        life->ended.notify_all();
    });
    if (!started) {
        session->readerActive.store(0, std::memory_order_release);
        return false;
    }
    session_ = std::move(session);
    life_ = std::move(life);
    id_ = thread_.id();
    return true;
}

int32_t ReaderThread::end() {
    if (!thread_.joinable()) return 1;
    wakeAllSlotWaiters(*session_);
    // A reader blocked in a ring read would wait up to the bulk-read time-out
    // for data that may never come: its reads are cancelled before the wait.
    cancelRingReads(session_->readRing);
    bool ended = waitForEnd(*life_, kReaderEndWaitMs);
    if (!ended) {
        // A read submitted after the cancel holds it up: once more.
        cancelRingReads(session_->readRing);
        ended = waitForEnd(*life_, kReaderEndWaitMs);
    }
    if (ended) {
        thread_.join();
    } else {
        thread_.detach();
    }
    life_.reset();
    session_.reset();
    id_ = 0;
    return ended ? 1 : 0;
}

ReaderThread::~ReaderThread() {
    if (!thread_.joinable()) return;
    publishWord(session_->stopRequested, 1);
    end();
}

}  // namespace kr4v
