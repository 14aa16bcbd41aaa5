#pragma once
// The read ring: several overlapped reads of fixed-size chunks kept in flight
// on the pipe handle, handed to one consumer as a byte stream of arbitrary
// pieces in stream order. A ring is an object of its own; only the thread
// that opened it reads from it (cancelRingReads may come from any thread).

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/device_port.h"

namespace kr4v {

inline constexpr uint32_t kRingMaxBuffers = 50;
// Every read but a full chunk is rounded up to this many bytes.
inline constexpr uint32_t kReadGranule = 64;
// How long closeReadRing lets each read still in flight finish before it
// cancels it.
inline constexpr uint32_t kRingCloseWaitMs = 500;

// Sample formats of openReadRing: 8 (and anything unlisted) counts bytes,
// 16 two bytes a sample, 10/12/14 packed samples (two bytes each when the
// wide-sample flag is set).
inline constexpr uint32_t kSampleFormatBytes = 8;

// One slot of the ring: a chunk buffer and the overlapped read that fills
// it. The read is declared after the buffer so that it is destroyed first:
// destroying a read in flight cancels and completes it, and only then may
// the buffer it writes into go.
struct RingSlot {
    std::unique_ptr<uint8_t[]> buffer;
    // Bytes asked of the read now issued on this slot; 0 when none was issued.
    uint32_t requestedBytes = 0;
    platform::AsyncRead read;
};

struct ReadRing {
    ReadRing() = default;
    // Closes the ring (closeReadRing).
    ~ReadRing();
    ReadRing(const ReadRing&) = delete;
    ReadRing& operator=(const ReadRing&) = delete;

    uint32_t ringChunkBytes = 0;
    uint32_t ringBufferCount = 0;
    uint32_t ringReadCount = 0;
    uint32_t ringLastReadBytes = 0;
    uint8_t ringShortStream = 0;
    uint8_t ringCoversAll = 0;
    uint32_t ringConsumed = 0;
    uint8_t ringStartPending = 0;
    uint8_t ringNeedFetch = 0;
    uint32_t ringPosition = 0;
    // Guards the slot list against cancelRingReads, and the start of each
    // read against a cancel from another thread.
    std::mutex slotsLock;
    std::vector<std::unique_ptr<RingSlot>> ringSlots;
    std::unique_ptr<uint8_t[]> ringStaging;

    // Wait limit of every bulk read, on the library clock.
    uint32_t readTimeoutMs = 30000;
};

// Resets the ring for a stream of `totalSamples` samples read in chunks of
// `chunkBytes` through `bufferCount` (1..50) buffers. Returns 1, or 0 when a
// buffer cannot be allocated or the sizes are unusable. A ring still open is
// closed first.
int32_t openReadRing(ReadRing& ring, uint32_t totalSamples, uint32_t chunkBytes, uint32_t bufferCount,
                     uint32_t sampleFormat, int32_t wideSamples);

// Copies the next `byteCount` (at most ringChunkBytes) bytes of the stream to
// `destination`; *delivered = byteCount. Returns 1 when every chunk fetched
// during the call arrived whole, 0 when a fetch failed (the ring's position is
// then unchanged, so the same read may be tried again), `defaultResult` when
// the call needed no fetch. The count is in bytes whatever the sample format:
// the stream is handed out as it arrives, and unpacking samples is the
// caller's.
int32_t readFromRing(ReadRing& ring, platform::Handle handle, uint8_t* destination, uint32_t byteCount,
                     uint32_t* delivered, uint32_t sampleFormat, int32_t defaultResult);

// Waits up to 500 ms for each read still in flight, cancels what remains and
// releases the buffers. Returns 1.
int32_t closeReadRing(ReadRing& ring);

// Cancels every read of the ring still in flight and waits for each to
// complete: a consumer blocked on one gets its failure at once. Any thread.
void cancelRingReads(ReadRing& ring);

}  // namespace kr4v
