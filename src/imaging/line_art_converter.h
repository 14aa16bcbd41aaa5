#pragma once
// lineArtConverter: the RowConverter of line art (scan mode 0).

#include <cstdint>

#include "imaging/scan_session.h"

namespace kr4v {

// Converts the next row into outputPixels / 8 bytes at `row`: green shading
// maps, then 1 for a value above lineArtThreshold, eight pixels per byte with
// the first in the most significant bit. Returns 1 when the row was written
// or the scan was stopped, 0 when the scan failed or has no such row.
int32_t lineArtConverter(ScanSession& session, uint8_t* row);

}  // namespace kr4v
