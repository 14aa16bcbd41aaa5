#pragma once
// Polls the scanner's state until it is no longer busy.

#include <cstdint>

#include "platform/device_port.h"

namespace kr4v {

inline constexpr uint32_t kReadyPollMs = 100;
// A scanner still busy after this long (library clock) has gone astray.
inline constexpr uint32_t kReadyGiveUpMs = 30'000;

// Sends code 0x17 (kind 4, request and response 64 bytes) every 100 ms while
// response byte 3 is 1 or 3. Returns 1 once the scanner is not busy; 0 when
// an exchange fails or the scanner stays busy for 30 s.
int waitUntilReady(platform::Handle handle);

}  // namespace kr4v
