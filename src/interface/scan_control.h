#pragma once
// A scan from the front end's side: StartScan, ReadScannedData, StopScan and
// CarriageHome.

#include <cstdint>

#include "kr4vspi/kr4vspi.h"

namespace kr4v {

// Pause before the carriage is parked, and after the adapter move.
inline constexpr uint32_t kCarriagePauseMs = 1000;

int32_t startScan(StartScanRecord& record);
int32_t readScannedData(ReadDataRecord& record);
int32_t stopScan(StatusRecord& record);
int32_t carriageHome(StatusRecord& record);

// Stops a scan still running (its reader or buffers exist); used before the
// connection is closed or replaced. Nothing happens when no scan runs.
void stopRunningScan();

}  // namespace kr4v
