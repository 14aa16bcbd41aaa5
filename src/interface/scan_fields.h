#pragma once
// The fields of a running scan: its buffers, the progress callback and the
// reader thread. The flags shared with the reader thread live in
// ImagingFields.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "commands/line_order.h"
#include "imaging/pixel_maps.h"
#include "kr4vspi/kr4vspi.h"

namespace kr4v {

inline constexpr int kSlotsPerColour = 200;
inline constexpr uint32_t kLineStoreBytes = 6'144'000;
inline constexpr uint32_t kReferenceBytes = 40'960;

using ProgressCallback = ::ProgressCallback;

// End-of-thread signal of a reader thread.
struct ReaderLife {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

struct ScanFields {
    ProgressCallback progressCallback = nullptr;

    // Per-pixel maps of 256 bytes each (red, green, blue), kept from the
    // first StartScan of a connection to _Close.
    std::unique_ptr<uint8_t[]> pixelMapStorage;
    std::array<uint8_t*, kMapPixels> pixelMapRed{};
    std::array<uint8_t*, kMapPixels> pixelMapGreen{};
    std::array<uint8_t*, kMapPixels> pixelMapBlue{};
    uint16_t pixelMapsAllocated = 0;

    // The raw-line store of the running scan. Shared with the reader thread
    // for its lifetime, so a reader that outlives StopScan never writes into
    // freed memory.
    std::shared_ptr<uint8_t[]> lineStore;
    std::array<uint8_t*, kSlotsPerColour> planeSlotsRed{};
    std::array<uint8_t*, kSlotsPerColour> planeSlotsGreen{};
    std::array<uint8_t*, kSlotsPerColour> planeSlotsBlue{};

    // 16-bit shading references, 5120 little-endian u16 values each.
    std::unique_ptr<uint16_t[]> whiteRefRed, whiteRefGreen, whiteRefBlue;
    std::unique_ptr<uint16_t[]> blackRefRed, blackRefGreen, blackRefBlue;

    // Arrival order of the raw lines, filled by the window planner for the
    // reader.
    std::array<uint16_t, kLineOrderEntries> lineOrder{};

    uint16_t rowsConverted = 0;
    int32_t channelPosRed = 0;
    int32_t channelPosGreen = 1;
    int32_t channelPosBlue = 2;
    uint16_t sensorPixels = 0;
    uint16_t linesToMove = 0;
    uint8_t taWindowFlag = 0;

    std::thread readerThread;
    uint32_t readerThreadId = 0;
    // Tells StopScan when the reader thread has returned (shared with the
    // thread, which may outlive the wait).
    std::shared_ptr<ReaderLife> readerLife;
};

}  // namespace kr4v
