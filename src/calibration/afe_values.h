#pragma once
// The six AFE bytes of one capture or scan, in the order the front end
// takes them: offset and gain of red, then green, then blue.

#include <cstdint>

namespace kr4v {

struct AfeValues {
    uint8_t offsetRed = 32;
    uint8_t gainRed = 2;
    uint8_t offsetGreen = 32;
    uint8_t gainGreen = 2;
    uint8_t offsetBlue = 32;
    uint8_t gainBlue = 2;
};

// The values the last successful calibration run left in ScannerState.
AfeValues calibratedAfeValues();

}  // namespace kr4v
