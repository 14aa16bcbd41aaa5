#pragma once
// The RowConverter and ReaderThread of each ScanMode.

#include <cstdint>

#include "interface/scan_parameter_fields.h"

namespace kr4v {

struct ModeRoutines {
    RowConverter rowConverter;
    ReaderProc readerProc;
};

// The routines of a ScanMode the data path carries; {null, null} otherwise.
ModeRoutines modeRoutines(uint16_t scanMode);

}  // namespace kr4v
