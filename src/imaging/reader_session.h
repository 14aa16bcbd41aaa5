#pragma once
// ReaderSession: what the two reader procedures share for one run over a
// scan session: the start-data request, the session's read ring opened for
// the scan's stream, reading one raw line and judging it, and the end of the
// reader (ring closed, slot waiters woken, readerActive cleared) on every way
// out.

#include <cstdint>

#include "imaging/scan_session.h"

namespace kr4v {

// Chunk sizes of the scan's read ring.
inline constexpr uint32_t kMonoChunk16 = 10'240;
inline constexpr uint32_t kColourChunk16 = 30'720;
inline constexpr uint32_t kColourChunk8 = 61'440;
inline constexpr uint32_t kRingBuffers = 5;
// Pause after each direct read when the test entry asked for paced reads.
inline constexpr uint32_t kDirectReadPauseMs = 100;

// Exit codes of the reader procedures (nobody reads them but tests).
inline constexpr int32_t kReaderDone = 1;
inline constexpr int32_t kReaderSawFailure = 0;

class ReaderSession {
public:
    // Marks the reader active and sends the start-data request (its result
    // goes into lastResult).
    explicit ReaderSession(ScanSession& session);
    // Closes the ring if it was opened, then marks the reader ended and
    // wakes every converter waiting on a slot.
    ~ReaderSession();
    ReaderSession(const ReaderSession&) = delete;
    ReaderSession& operator=(const ReaderSession&) = delete;

    // Opens the read ring for `totalBytes` in chunks of `chunkBytes`; the
    // result goes into lastResult. Sets scanFailed and returns false when
    // the ring cannot be opened.
    bool openStream(uint32_t totalBytes, uint32_t chunkBytes);

    // Reads the next `lineBytes` of the stream into `destination` (through
    // the ring, or one direct read in the test entry's direct-read mode); the
    // result goes into lastResult. A read that fails, times out or delivers
    // another count sets scanFailed and returns false.
    bool readLine(uint8_t* destination, uint32_t lineBytes);

    // Refuses a line geometry that does not fit: sets scanFailed and returns
    // false.
    bool refuseGeometry();

private:
    void markFailed();

    ScanSession& session_;
    bool ringOpen_ = false;
};

}  // namespace kr4v
