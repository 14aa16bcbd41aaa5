#pragma once
// The driver flag: one byte kept by the kernel driver, read (code 0x00) and
// written (code 0x01) on the driver-flag sub-channel. 0x55 records that the
// firmware image has been downloaded.

#include <cstdint>

#include "commands/command_port.h"

namespace kr4v {

inline constexpr int32_t kDriverFlagGet = 1;  // any other direction writes
inline constexpr int32_t kDriverFlagSet = 0;
inline constexpr uint8_t kFirmwareLoadedFlag = 0x55;

// Reading stores response byte 1 through `flag` on acceptance; writing sends
// the byte at `flag` as request byte 2.
int ProcessCommandAccessDriverFlag(CommandPort& port, int32_t direction,
                                   uint8_t* flag);

}  // namespace kr4v
