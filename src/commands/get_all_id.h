#pragma once
// Identification of the scanner (command 0x2E).

#include <cstdint>

#include "commands/command_port.h"

namespace kr4v {

// On acceptance writes response bytes 2-3, 4-5, 6-7, 8-9 as four 16-bit
// values and bytes 10-13 as one 32-bit value; on failure the outputs keep
// their content. A null output is skipped.
int ProcessCommandGetAllID(CommandPort& port, uint16_t* id1, uint16_t* id2, uint16_t* id3,
                           uint16_t* id4, uint32_t* id5);

}  // namespace kr4v
