#pragma once
// The exports that talk to an open scanner outside a scan: identification,
// power command and front-panel keys.

#include <cstdint>

#include "kr4vspi/kr4vspi.h"

namespace kr4v {

struct ScannerState;

inline constexpr uint32_t kPowerPauseMs = 50;

int32_t getDeviceInfo(ScannerState& s, DeviceInfoRecord& record);
int32_t powerControl(ScannerState& s, PowerRecord& record);
int32_t getKeyStatus(ScannerState& s, uint8_t& keyCode);

// The key code of the key-query reply byte: 1 -> 16, 2 -> 4, 4 -> 2, 8 -> 8,
// 16 -> 1, anything else -> 0.
uint8_t mapKeyCode(uint8_t replyByte);

// Writes the lower-case hexadecimal text of `value` (no leading zeros) into
// the first four bytes of `out`, zero-filled; digits beyond four are cut.
void formatIdentification(uint16_t value, uint8_t* out);

// Sends the key query block through requestScratch (result into lastResult)
// and returns the key code of its reply (0 when the exchange failed).
uint8_t queryKeys(ScannerState& s);

}  // namespace kr4v
