#pragma once
// Starts the programmed scan (command 0x43).

#include <cstdint>

#include "commands/command_port.h"

namespace kr4v {

int ProcessCommandSetStartScan(CommandPort& port);

}  // namespace kr4v
