#pragma once
// AFE offsets and gains (command 0x22).

#include <cstdint>

#include "commands/command_port.h"

namespace kr4v {

// Sends the six bytes unchanged (request bytes 2..7, request length 8).
int ProcessCommandSetAFEGain(CommandPort& port, uint8_t redOffset, uint8_t redGain,
                             uint8_t greenOffset, uint8_t greenGain, uint8_t blueOffset,
                             uint8_t blueGain);

// Encodes each gain code (encodeAfeGain) and sends the offsets unchanged
// with ProcessCommandSetAFEGain; returns its result.
int setAfeOffsetsAndGains(CommandPort& port, uint8_t redOffset, uint8_t redGain, uint8_t greenOffset,
                          uint8_t greenGain, uint8_t blueOffset, uint8_t blueGain);

}  // namespace kr4v
