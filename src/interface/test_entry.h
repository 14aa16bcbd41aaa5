#pragma once
// The service entry: numbered requests that drive single scanner functions
// and switch test behaviour of the scan path on.

#include <cstdint>

namespace kr4v {

struct ScannerState;

// Request numbers (low 16 bits of the request).
inline constexpr uint16_t kRequestReady = 1;
inline constexpr uint16_t kRequestTestModeOff = 5;
inline constexpr uint16_t kRequestTestModeOn = 6;
inline constexpr uint16_t kRequestKeys = 7;
inline constexpr uint16_t kRequestSkipShading = 30;
inline constexpr uint16_t kRequestDirectRead = 31;
inline constexpr uint16_t kRequestBusy = 56;

int32_t testEntry(ScannerState& s, uint32_t request, void* data);

// One busy query (command 0x17): 1 when the scanner is not busy, 0 when it
// is. Result of the command into lastResult.
int32_t queryBusy(ScannerState& s);

}  // namespace kr4v
