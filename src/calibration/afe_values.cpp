/*
 * Reads the six calibrated AFE values from the shared scannerState, in the front end's order.
 */
#include "calibration/afe_values.h"

#include "interface/scanner_state.h"

namespace kr4v {

AfeValues calibratedAfeValues() {
    const ScannerState& s = scannerState;
    return {s.afeOffsetRed, s.afeGainRed, s.afeOffsetGreen,
            s.afeGainGreen, s.afeOffsetBlue, s.afeGainBlue};
}

}  // namespace kr4v
