#pragma once
// Starts the programmed scan (command 0x43).

#include <cstdint>

#include "commands/command_types.h"

namespace kr4v {

int ProcessCommandSetStartScan(OwnerWindow owner, int32_t messageMode, platform::Handle handle,
                               int32_t kind);

}  // namespace kr4v
