#pragma once
// monoReader: the ReaderThread of the single-channel modes (line art, 8-bit
// and 16-bit grey): one green raw line per image row, in row order, parked
// in the single-channel ring (slot k at lineStore + k x line bytes, states
// slotFreeRed).

#include <cstdint>

#include "imaging/scan_session.h"

namespace kr4v {

// The thread procedure stored in readerProc.
void monoReader(ScanSession& session);

// The reader's body. Returns kReaderDone after the last line, a stop
// request, a ring that cannot be opened or a refused geometry, and
// kReaderSawFailure when the scan failed while it read or waited.
int32_t runMonoReader(ScanSession& session);

}  // namespace kr4v
