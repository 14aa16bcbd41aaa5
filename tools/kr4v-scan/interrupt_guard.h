#pragma once
// Signals that end a scan: Ctrl-C (SIGINT), SIGTERM, a closed terminal
// (SIGHUP), SIGQUIT and a closed pipe (SIGPIPE). The first one only raises
// a flag: the scan loop and the driver's progress callback see it and end
// the scan through StopScan and a park, the temporary file is removed, and
// the tool exits with 128 + the signal's number. A second signal, for a
// scan stuck waiting on the device, removes the temporary file and ends the
// program at once with the same status.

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
    // The first signal's number, 0 when none came. Stays after the guard
    // has gone, for the exit status.
    static int signalNumber();
    // The file a second signal removes before exiting (copied; null clears).
    static void setDiscardPath(const char* path);
};

}  // namespace kr4v::tool
