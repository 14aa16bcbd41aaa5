#pragma once
// Firmware download: the image goes to the scanner in one block through the
// kernel driver, then its size follows as user command 0x69.

#include <cstdint>

#include "commands/command_port.h"

namespace kr4v {

// Bank 0xFF means bank 0; bank 3 means the source is an in-memory record
// {u16 bank, u16 length, image bytes} that names the bank itself.
inline constexpr uint16_t kDefaultFirmwareBank = 0xFF;
inline constexpr uint16_t kFirmwareFromMemory = 3;
inline constexpr uint8_t kFirmwareSizeCommand = 0x69;

// The length word's 14 bits cannot carry a rounded length of 16384 or more.
inline constexpr uint32_t kFirmwareLengthLimit = 0x4000;

// Rounded transfer length of an image of `size` bytes for `bank`: a multiple
// of 64 for bank 0, of 4096 for any other bank.
uint32_t roundedFirmwareLength(uint16_t bank, uint32_t size);

// Sends the image named by `source` (a file path, or for bank 3 a record).
// Returns 1 when the image was sent and its size accepted, else 0; an image
// whose rounded length reaches 16384 is refused before anything is sent.
int ProcessDownloadFirmware(CommandPort& port, const void* source, uint16_t bank);

}  // namespace kr4v
