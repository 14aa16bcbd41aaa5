#pragma once
// The start-data request (user command 0x35), repeated while refused.

#include <cstdint>

#include "commands/command_port.h"

namespace kr4v {

// Pause between refused attempts, so a refusing scanner is not hammered.
inline constexpr uint32_t kStartDataRetryMs = 10;
// A scanner that refuses for this long (library clock) has gone astray.
inline constexpr uint32_t kStartDataGiveUpMs = 30'000;

// Sends 0x35 with no payload and no response, message mode 0, while the
// scanner refuses it: 1 once accepted; 0 at once when an exchange fails (no
// answer), or when the scanner has refused for 30 s.
int startDataCommand(CommandPort& port);

}  // namespace kr4v
