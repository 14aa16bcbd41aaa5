#pragma once
// The start-data request (user command 0x35), repeated until accepted.

#include <cstdint>

#include "commands/command_port.h"

namespace kr4v {

// Pause between refused attempts, so a refusing scanner is not hammered.
inline constexpr uint32_t kStartDataRetryMs = 10;
// A scanner that refuses for this long (library clock) has gone astray.
inline constexpr uint32_t kStartDataGiveUpMs = 30'000;

// Sends 0x35 with no payload and no response, message mode 0, until it is
// accepted (1) or 30 s have passed (0).
int startDataCommand(CommandPort& port);

}  // namespace kr4v
