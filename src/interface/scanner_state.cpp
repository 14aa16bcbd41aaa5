/*
 * Holds one ScannerState, and resetting destroys and rebuilds it in place.
 */
#include "interface/scanner_state.h"

#include <new>

namespace kr4v {

ScannerState scannerState;

void resetScannerState() {
    scannerState.~ScannerState();
    new (&scannerState) ScannerState();
}

}  // namespace kr4v
