#pragma once
// grayConverter: the RowConverter of 8-bit grey (scan mode 1) and 16-bit grey
// (scan mode 9); sampleBits tells them apart.

#include <cstdint>

#include "imaging/scan_session.h"

namespace kr4v {

// Converts the next row of green samples into rowBytes bytes at `row`.
// 8-bit: shading maps of green, then gamma section 0 at a 12-bit index whose
// low four bits are random dither. 16-bit: correction against the green
// white and black references, then gamma section 0; written low byte first.
// Returns 1 when the row was written or the scan was stopped, 0 when the
// scan failed or has no such row.
int32_t grayConverter(ScanSession& session, uint8_t* row);

}  // namespace kr4v
