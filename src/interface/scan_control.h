#pragma once
// A scan from the front end's side: StartScan, ReadScannedData, StopScan and
// CarriageHome.

#include <cstdint>

#include "kr4vspi/kr4vspi.h"

namespace kr4v {

struct ScannerState;

// Pause before the carriage is parked, and after the adapter move.
inline constexpr uint32_t kCarriagePauseMs = 1000;

int32_t startScan(ScannerState& s, StartScanRecord& record);
int32_t readScannedData(ScannerState& s, ReadDataRecord& record);
int32_t stopScan(ScannerState& s, StatusRecord& record);
int32_t carriageHome(ScannerState& s, StatusRecord& record);

// Whether a scan is running: its reader or its session exists (from
// StartScan to StopScan).
bool scanRunning(const ScannerState& s);

// Stops a scan still running (its reader or buffers exist); used before the
// connection is closed or replaced. Nothing happens when no scan runs.
void stopRunningScan(ScannerState& s);

}  // namespace kr4v
