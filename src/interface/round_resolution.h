#pragma once
// The resolutions the scanner supports and how a request is rounded to one.

#include <cstdint>

namespace kr4v {

struct ScanParameterFields;

struct ResolutionChoice {
    uint16_t resolution;      // 1200, 600, 300, 150, 75 or 50
    uint8_t resolutionModeBit;
    int32_t mode1200;         // 1: 600 dpi across, 1200 dpi down
};

// The choice for a request, without touching the state.
ResolutionChoice chooseResolution(uint16_t requested, uint16_t scanMode);

// Rounds a requested resolution (dpi) for `scanMode` and sets
// `resolutionModeBit` and `mode1200` in `fields`.
uint16_t roundResolution(ScanParameterFields& fields, uint16_t requested, uint16_t scanMode);

}  // namespace kr4v
