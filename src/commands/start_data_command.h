#pragma once
// The start-data request (user command 0x35), repeated while refused.

#include <atomic>
#include <cstdint>

#include "commands/command_port.h"

namespace kr4v {

// Pause between refused attempts, so a refusing scanner is not hammered.
inline constexpr uint32_t kStartDataRetryMs = 10;
// A scanner that refuses for this long (library clock) has gone astray.
inline constexpr uint32_t kStartDataGiveUpMs = 30'000;

// Sends 0x35 with no payload and no response, message mode 0, while the
// scanner refuses it: 1 once accepted; 0 at once when an exchange fails (no
// answer), when the scanner has refused for 30 s, or, with `stop` given,
// once *stop is 1 after a refusal (the scan that asks has been stopped).
int startDataCommand(CommandPort& port, const std::atomic<int32_t>* stop = nullptr);

}  // namespace kr4v
