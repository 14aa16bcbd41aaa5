#pragma once
// ScannerState fields owned by the device transport: path table, pipe retries, channel selector and read ring.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "transport/ring_slot.h"

namespace kr4v {

inline constexpr uint32_t kPathSlotCount = 128;
inline constexpr uint32_t kPathSlotBytes = 256;

struct TransportFields {
    // Interface paths by enumeration member index; an empty slot starts with 0.
    std::array<std::array<char, kPathSlotBytes>, kPathSlotCount> devicePaths{};
    uint32_t foundScanners = 0;
    uint32_t pipeOpenRetries = 200;
    // "<slot path>\<pipe name>" is built here before the pipe is opened.
    std::array<char, kPathSlotBytes> pipePathBuffer{};
    // 0 scanner commands, 1 eight-entry command blocks, 2 driver flag.
    uint8_t channelSelector = 0;

    // The read ring (one stream, one consumer at a time).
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
    std::vector<std::unique_ptr<RingSlot>> ringSlots;
    std::unique_ptr<uint8_t[]> ringStaging;

    // Wait limit of every bulk read, on the library clock.
    uint32_t readTimeoutMs = 30000;
};

}  // namespace kr4v
