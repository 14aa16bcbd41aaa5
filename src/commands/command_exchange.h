#pragma once
// The common shape of a command routine: the request laid in
// `commandRequest` is exchanged on the scanner-command sub-channel with a
// 64-byte response into `commandResponse`, and judged.

#include <cstdint>

#include "commands/command_types.h"

namespace kr4v {

// A command counts as accepted when the exchange succeeded, reported a
// nonzero byte count and the scanner's status byte is 0.
bool commandAccepted(int exchangeResult, uint32_t byteCount, uint8_t status);

// Clears `commandRequest` and puts `code` in byte 0. The caller then lays its
// payload from byte 2; bytes it leaves alone go out as 0.
uint8_t* beginCommand(uint8_t code);

// Exchanges the first `requestLength` bytes of `commandRequest`, response
// length 64, and returns 1 when the scanner accepted them. On refusal or
// transport failure shows `failureText` (modes 1 and 2) and returns 0.
int runCommand(OwnerWindow owner, int32_t messageMode, platform::Handle handle, int32_t kind,
               uint16_t requestLength, const char* failureText);

}  // namespace kr4v
