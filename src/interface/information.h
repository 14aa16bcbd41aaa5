#pragma once
// The information exports: version, gamma-table shape and connection state.
// None of them talks to the scanner.

#include <cstdint>

#include "kr4vspi/kr4vspi.h"

namespace kr4v {

int32_t getVersionInfo(VersionInfoRecord& record);
int32_t getGammaInfo(GammaInfoRecord& record);
int32_t getDeviceStatus(DeviceStatusRecord& record);

}  // namespace kr4v
