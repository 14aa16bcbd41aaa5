#pragma once
// A command with the caller's code, payload and response (request length 64).

#include <cstdint>

#include "commands/command_port.h"

namespace kr4v {

// Payload bytes beyond the first 62 do not fit the frame and are dropped.
inline constexpr uint16_t kUserPayloadMax = 62;
// Length of a user command request.
inline constexpr uint16_t kUserCommandLength = 64;

// Lays `payload` (if not null and `payloadLength` > 0) from request byte 2.
// On acceptance, when `response` is not null and `responseLength` > 1,
// copies response bytes 1 .. responseLength-1 to `response` (the length
// counts the status byte; at most 63 bytes). `payload` and `response` may be
// the same buffer.
int ProcessCommandSendUserCommand(CommandPort& port, uint8_t code,
                                  const uint8_t* payload, uint16_t payloadLength,
                                  uint8_t* response, uint16_t responseLength);

}  // namespace kr4v
