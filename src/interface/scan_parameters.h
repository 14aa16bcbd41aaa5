#pragma once
// SetParameters and GetParameters: the caller's scan request becomes the
// scan parameters of ScannerState, and the result is reported back.

#include <cstdint>

#include "kr4vspi/kr4vspi.h"

namespace kr4v {

struct ScanParameterFields;
struct ScannerState;

// Reads the position offsets, re-checks the firmware, rounds the resolution,
// computes the geometry, chooses the mode's routines and the gamma table.
// Returns lastResult, or 0 when no scanner could be reached or the request
// cannot be carried (then nothing is sent and the parameters are invalid).
int32_t setParameters(ScannerState& s, ScanParameters& record);

int32_t getParameters(ScannerState& s, ParameterReport& record);

// The position offsets of the settings file.
void readPositionSettings(ScanParameterFields& fields);

// The firmware re-check of SetParameters. Returns 1 when the scan may go on
// (lastResult carries the device result), 0 when no scanner was reached
// (status 17 written when none was found).
int32_t recheckFirmware(ScannerState& s, ScanParameters& record);

}  // namespace kr4v
