#pragma once
// The default instance behind the exports, for tests that drive the exports
// and look at the record they work on: its state, and a fresh state for each
// test.

#include <new>

#include "interface/scanner.h"
#include "interface/scanner_state.h"

namespace kr4v::testing {

inline ScannerState& defaultState() { return defaultScanner().state(); }

// Puts a new record in place of the default instance's (a reader still
// running is ended; an open handle is forgotten, as the test closes it).
inline void resetDefaultScanner() {
    ScannerState& state = defaultState();
    state.~ScannerState();
    new (&state) ScannerState();
}

}  // namespace kr4v::testing
