#pragma once
// Fields of the image data path shared between the front end's thread and
// the reader thread: the slot states of the raw-line rings and the scan's
// flags. Everything here that both threads touch is atomic.

#include <array>
#include <atomic>
#include <cstdint>

namespace kr4v {

struct ImagingFields {
    // Slot states of the three raw-line rings: 1 = free, 0 = holds a line.
    std::array<std::atomic<int32_t>, 200> slotFreeRed{};
    std::array<std::atomic<int32_t>, 200> slotFreeGreen{};
    std::array<std::atomic<int32_t>, 200> slotFreeBlue{};

    std::atomic<int32_t> stopRequested{0};
    std::atomic<int32_t> scanFailed{0};
    // Result (1/0) of the last recorded device operation.
    std::atomic<int32_t> lastResult{0};
};

}  // namespace kr4v
