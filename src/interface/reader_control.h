#pragma once
// Starting and ending a scan's reader thread.

#include <cstdint>

namespace kr4v {

// StopScan's wait for the reader to end, on the library clock.
inline constexpr uint32_t kReaderEndWaitMs = 25'000;

// Starts readerProc as the scan's reader thread. The thread shares
// lineStore, so the store outlives a reader that cannot be ended. Returns 0
// when the thread cannot be created.
int32_t startReaderThread();

// Waits for the reader to end (it must already have been told to stop). A
// reader still blocked in a bulk read after the wait has its reads cancelled
// and gets a second wait; one that still has not ended is left running with
// its own hold on lineStore. Returns 1 when no reader is left running.
int32_t endReaderThread();

// Whether a scan's reader thread exists.
bool readerThreadStarted();

}  // namespace kr4v
