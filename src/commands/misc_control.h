#pragma once
// Control commands with a 58-byte payload and a 58-byte reply (request
// length 60): 0x17 status, 0x24 carriage home, 0x25 test mode.

#include <cstdint>

#include "commands/command_port.h"

namespace kr4v {

inline constexpr uint16_t kMiscPayloadBytes = 58;

// Sends the 58 bytes of `payload` (null = zeros) as request bytes 2..59; on
// acceptance copies response bytes 2..59 to `response` (if not null).
// `payload` and `response` may be the same buffer.
int ProcessCommandMiscControl(CommandPort& port, uint8_t code, const uint8_t* payload,
                              uint8_t* response);

}  // namespace kr4v
