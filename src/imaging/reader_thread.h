#pragma once
// ReaderThread: the thread that runs a scan's reader procedure over its
// session. The thread holds the session jointly with the scan, so a reader
// that has to be let go keeps its own store, slots and ring. Ending the
// object ends the reader: an instance or a library that goes away during a
// scan stops it cleanly and never leaves a joinable thread behind.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "imaging/scan_session.h"
#include "platform/thread.h"

namespace kr4v {

// StopScan's wait for the reader to end, on the library clock.
inline constexpr uint32_t kReaderEndWaitMs = 25'000;

class ReaderThread {
public:
    ReaderThread() = default;
    // Stops a reader still running: stop requested, then end().
    ~ReaderThread();
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;

    // Runs `proc` on `session` in a new thread; readerActive reads 1 before
    // the thread exists. False when the thread cannot be created.
    bool start(std::shared_ptr<ScanSession> session, ReaderProc proc);

    // Whether a reader thread was started and not yet ended.
    bool started() const { return thread_.joinable(); }

    // Cancels the reader's outstanding reads and waits up to
    // kReaderEndWaitMs for it to end (it must already have been told to
    // stop). A reader still running after the wait has its reads cancelled
    // again and gets a second wait; one that still has not ended is let go
    // with its own hold on the session.
    // Returns 1 when no reader is left running.
    int32_t end();

    // A number for the running thread (0 when none).
    uint32_t id() const { return id_; }

private:
    // End-of-thread signal, shared with the thread, which may outlive the
    // wait for it.
    struct Life {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
    };

    std::shared_ptr<ScanSession> session_;
    std::shared_ptr<Life> life_;
    platform::Thread thread_;
    uint32_t id_ = 0;

    static bool waitForEnd(Life& life, uint32_t totalMs);
};

}  // namespace kr4v
