#pragma once
// The stop block: eight entries {0x41, 1, 0, 0, 0, 0, 0, 0} on the
// command-block sub-channel, after a 100 ms pause.

#include <cstdint>

#include "platform/device_port.h"

namespace kr4v {

inline constexpr uint32_t kStopBlockPauseMs = 100;

// Returns the exchange result; the response is not used.
int sendStopBlock(platform::Handle handle);

}  // namespace kr4v
