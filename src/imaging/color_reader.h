#pragma once
// colorReader: the ReaderThread of the colour modes (24-bit and 48-bit):
// three raw lines per image row, one per colour, in the order of lineOrder,
// each parked in its colour's ring (planeSlotsRed/Green/Blue with states
// slotFreeRed/Green/Blue).

#include <cstdint>

#include "imaging/scan_session.h"

namespace kr4v {

// The thread procedure stored in readerProc.
void colorReader(ScanSession& session);

// The reader's body. Returns kReaderDone after the last line, a stop
// request, a ring that cannot be opened or a refused geometry, and
// kReaderSawFailure when the scan failed while it read or waited.
int32_t runColorReader(ScanSession& session);

}  // namespace kr4v
