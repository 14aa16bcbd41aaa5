#pragma once
// Exposure window of each light colour (command 0x76).

#include <cstdint>

#include "commands/command_port.h"

namespace kr4v {

// Six 16-bit values at request bytes 2..13 (request length 14).
int ProcessCommandSetExposureTime(CommandPort& port, uint16_t redStart,
                                  uint16_t redStop, uint16_t greenStart, uint16_t greenStop,
                                  uint16_t blueStart, uint16_t blueStop);

}  // namespace kr4v
