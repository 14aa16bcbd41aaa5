#pragma once
// Fields of the image data path shared between the front end's thread and
// the reader thread: the slot states of the raw-line rings and the scan's
// flags. Everything here that both threads touch is atomic.

#include <array>
#include <atomic>
#include <cstdint>

#include "transport/read_ring.h"

namespace kr4v {

struct ImagingFields {
    // Slot states of the three raw-line rings: 1 = free, 0 = holds a line.
    // (The single-channel ring uses the red states.)
    //
    // Each slot has one producer (the reader) and one consumer (the row
    // converter), and the state word is the only thing that passes the slot
    // between them. The reader writes the line and then stores 0 with
    // release; the converter loads 0 with acquire before it reads the line,
    // so the line's bytes are visible to it. In the other direction the
    // converter's last read of the line is ordered before its release store
    // of 1, and the reader's acquire load of 1 orders its next write into the
    // slot after that read. Each side only ever writes the one value that
    // hands the slot over, so no read-modify-write and no stronger ordering
    // is needed; the slot bytes themselves are plain memory.
    std::array<std::atomic<int32_t>, 200> slotFreeRed{};
    std::array<std::atomic<int32_t>, 200> slotFreeGreen{};
    std::array<std::atomic<int32_t>, 200> slotFreeBlue{};

    // Set by StopScan; read by both sides between waits.
    std::atomic<int32_t> stopRequested{0};
    // Set by the reader when the stream cannot be read; cleared by StartScan.
    std::atomic<int32_t> scanFailed{0};
    // Result (1/0) of the last recorded device operation.
    std::atomic<int32_t> lastResult{0};
    // 1 from the moment a reader thread is started until that reader has
    // ended; a converter waiting for a row that no reader will deliver gives
    // up when it reads 0 here.
    std::atomic<int32_t> readerActive{0};

    // The read ring of the running scan's reader.
    ReadRing readRing;
};

}  // namespace kr4v
