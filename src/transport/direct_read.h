#pragma once
// One overlapped read of an exact byte count, bypassing the read ring.

#include <cstdint>

#include "platform/device_port.h"

namespace kr4v {

// Reads `byteCount` bytes into `destination`, waiting up to `timeoutMs`.
// Returns 1 when the whole count arrived in time; 0 on time-out (the read is
// cancelled), failure or a different count. *transferred = bytes received.
int32_t readDirect(platform::Handle handle, uint8_t* destination, uint32_t byteCount,
                   uint32_t* transferred, uint32_t timeoutMs);

}  // namespace kr4v
