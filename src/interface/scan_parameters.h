#pragma once
// SetParameters and GetParameters: the caller's scan request becomes the
// scan parameters of ScannerState, and the result is reported back.

#include <cstdint>

#include "kr4vspi/kr4vspi.h"

namespace kr4v {

// Reads the position offsets, re-checks the firmware, rounds the resolution,
// computes the geometry, chooses the mode's routines and the gamma table.
// Returns lastResult, or 0 when no scanner could be reached or the request
// cannot be carried (then nothing is sent and the parameters are invalid).
int32_t setParameters(ScanParameters& record);

int32_t getParameters(ParameterReport& record);

// The position offsets of the settings file.
void readPositionSettings();

// The firmware re-check of SetParameters. Returns 1 when the scan may go on
// (lastResult carries the device result), 0 when no scanner was reached
// (status 17 written when none was found).
int32_t recheckFirmware(ScanParameters& record);

}  // namespace kr4v
