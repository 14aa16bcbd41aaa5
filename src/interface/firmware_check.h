#pragma once
// The firmware image and the checks that decide whether it must be loaded:
// the driver flag (0x55 once the image was downloaded since the scanner was
// attached) and the scanner's own answer to the firmware-state query.

#include <cstdint>
#include <string>

#include "commands/access_driver_flag.h"
#include "interface/connection_fields.h"

namespace kr4v {

// Reply byte 2 of the firmware-state query when the scanner holds firmware.
inline constexpr uint8_t kFirmwarePresent = 0xFF;

// <system folder>\system32\drivers\du4raz.aro, in the host's syntax.
std::string firmwarePath();

// Downloads the firmware image over the connection (bank firmwareBank). 1 / 0.
int32_t downloadFirmware(const ConnectionFields& connection);

// Sends the firmware-state query block. Returns the exchange result;
// *present = 1 when the reply shows the firmware loaded.
int32_t queryFirmwareState(const ConnectionFields& connection, int32_t* present);

// Reads the driver flag into *flag (left unchanged when the read fails).
int32_t readDriverFlag(const ConnectionFields& connection, uint8_t* flag);
// Stores the driver flag 0x55.
int32_t markFirmwareLoaded(const ConnectionFields& connection);

// Fills a 64-byte command block with eight entries {code, 1, 0, 0, 0, 0, 0, 0}.
void fillCommandBlock(uint8_t* block, uint8_t code);

}  // namespace kr4v
