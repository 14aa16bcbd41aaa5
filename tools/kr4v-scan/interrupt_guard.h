#pragma once
// Ctrl-C (and SIGTERM) during a scan. The first signal only raises a flag:
// the scan loop and the driver's progress callback see it and end the scan
// through StopScan, so the scanner is left stopped and no partial file
// stays. A second signal, for a scan stuck waiting on the device, removes
// the temporary output file and ends the program at once.

namespace kr4v::tool {

// Installs the handlers for its lifetime; one at a time per process.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // True once a signal has arrived. Safe from any thread.
    static bool requested();
    // The file a second signal removes before exiting (copied; null clears).
    static void setDiscardPath(const char* path);
};

}  // namespace kr4v::tool
