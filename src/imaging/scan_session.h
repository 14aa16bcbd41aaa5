#pragma once
// ScanSession: everything one scan shares between the front end's thread
// and its reader thread: the raw-line store and its slot rings, the slot
// states and the flags both sides read, the line order, the read ring, and
// what the row converters convert with. StartScan makes a new session for
// every scan; the scan and its reader thread hold it jointly (shared_ptr),
// so a reader that outlives its scan keeps its own store and ring and never
// shares them with the next scan.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "commands/line_order.h"
#include "imaging/pixel_maps.h"
#include "platform/device_port.h"
#include "transport/read_ring.h"

namespace kr4v {

inline constexpr int kSlotsPerColour = 200;
inline constexpr uint32_t kLineStoreBytes = 6'144'000;
inline constexpr uint32_t kReferenceBytes = 40'960;
// Distance of two slots of a colour ring in the store.
inline constexpr uint32_t kSlotStride8 = 5120;
inline constexpr uint32_t kSlotStride16 = 10240;

// Slot states: the reader may fill a free slot, the converter may convert a
// slot that holds a line.
inline constexpr int32_t kSlotFree = 1;
inline constexpr int32_t kSlotHoldsLine = 0;

struct ScanSession;

// Converts one output row into `row`; nonzero when it wrote the row, 0 when
// the scan failed.
using RowConverter = int32_t (*)(ScanSession& session, uint8_t* row);
// The body of a scan's reader thread.
using ReaderProc = void (*)(ScanSession& session);

struct ScanSession {
    ScanSession();
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;

    // ---- What the row converters convert with (set before the reader starts).
    uint16_t scanMode = 0;
    uint16_t sampleBits = 8;
    int32_t wideSamples = 0;
    uint16_t outputPixels = 0;
    uint16_t outputLines = 0;
    uint16_t rawLinePixels = 0;
    uint16_t rawLineCount = 0;
    uint32_t rowBytes = 0;
    uint16_t lineArtThreshold = 0;
    // The gamma table in use, or null.
    const uint16_t* gammaTable = nullptr;
    // The 8-bit shading maps of each pixel position (kept by the driver
    // instance), or null when there are none.
    uint8_t* const* pixelMapRed = nullptr;
    uint8_t* const* pixelMapGreen = nullptr;
    uint8_t* const* pixelMapBlue = nullptr;
    // 16-bit shading references, one little-endian u16 per pixel position.
    std::unique_ptr<uint16_t[]> whiteRefRed, whiteRefGreen, whiteRefBlue;
    std::unique_ptr<uint16_t[]> blackRefRed, blackRefGreen, blackRefBlue;
    // Byte position of each colour inside an output pixel (ReadScannedData).
    int32_t channelPosRed = 0;
    int32_t channelPosGreen = 1;
    int32_t channelPosBlue = 2;
    uint16_t rowsConverted = 0;

    // ---- The raw-line store and its three rings of kSlotsPerColour slots
    // (the single-channel ring is the store itself, slot k at k x line bytes).
    std::shared_ptr<uint8_t[]> lineStore;
    std::array<uint8_t*, kSlotsPerColour> planeSlotsRed{};
    std::array<uint8_t*, kSlotsPerColour> planeSlotsGreen{};
    std::array<uint8_t*, kSlotsPerColour> planeSlotsBlue{};

    // Slot states of the three rings (the single-channel ring uses the red
    // states); every slot starts free.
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
    std::array<std::atomic<int32_t>, kSlotsPerColour> slotFreeRed;
    std::array<std::atomic<int32_t>, kSlotsPerColour> slotFreeGreen;
    std::array<std::atomic<int32_t>, kSlotsPerColour> slotFreeBlue;

    // Set by StopScan (or the end of the scan's owner); read by both sides
    // between waits.
    std::atomic<int32_t> stopRequested{0};
    // Set by the reader when the stream cannot be read.
    std::atomic<int32_t> scanFailed{0};
    // Result (1/0) of the reader's last device operation.
    std::atomic<int32_t> lastResult{0};
    // 1 from the moment the reader thread is started until that reader has
    // ended; a converter waiting for a row that no reader will deliver gives
    // up when it reads 0 here.
    std::atomic<int32_t> readerActive{0};

    // ---- The reader's side.
    // Arrival order of the raw lines (colour code in bits 15-14, output row in
    // bits 13-0; 0 after the last described line).
    std::array<uint16_t, kLineOrderEntries> lineOrder{};
    // The ring the reader reads the stream through.
    ReadRing readRing;
    // The scanner the reader talks to.
    platform::Handle controlHandle = platform::kInvalidHandle;
    int32_t deviceKind = 4;
    // Test switches of the service entry: one direct read per line, paced.
    int32_t directReadMode = 0;
    int16_t directReadPace = 0;
};

// Takes `store` as the session's raw-line store and lays out the colour
// rings in it for the session's sampleBits (slot stride 5120 or 10240).
void layOutLineStore(ScanSession& session, std::shared_ptr<uint8_t[]> store);

// Allocates the six 16-bit reference buffers (kReferenceBytes each). False
// when out of memory.
bool allocateReferences(ScanSession& session);

}  // namespace kr4v
