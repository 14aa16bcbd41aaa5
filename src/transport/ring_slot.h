#pragma once
// One slot of the read ring: a chunk buffer and the overlapped read that
// fills it. The read is declared after the buffer so that it is destroyed
// first: destroying a read in flight cancels and completes it, and only then
// may the buffer it writes into go.

#include <cstdint>
#include <memory>

#include "platform/device_port.h"

namespace kr4v {

struct RingSlot {
    std::unique_ptr<uint8_t[]> buffer;
    // Bytes asked of the read now issued on this slot; 0 when none was issued.
    uint32_t requestedBytes = 0;
    platform::AsyncRead read;
};

}  // namespace kr4v
