#pragma once
// The information exports: version, gamma-table shape and connection state.
// None of them talks to the scanner.

#include <cstdint>

#include "kr4vspi/kr4vspi.h"

namespace kr4v {

struct ScannerState;

int32_t getVersionInfo(ScannerState& s, VersionInfoRecord& record);
int32_t getGammaInfo(ScannerState& s, GammaInfoRecord& record);
int32_t getDeviceStatus(ScannerState& s, DeviceStatusRecord& record);

}  // namespace kr4v
