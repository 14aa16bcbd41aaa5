#pragma once
// The frame shared by every row converter: refuse a failed scan or a row the
// scan will never deliver, wait for the row's slots, and afterwards give the
// slots back to the reader and count the row.

#include <cstdint>

#include "imaging/scan_session.h"

namespace kr4v {

enum class RowRings {
    Single,  // the single-channel ring (states slotFreeRed)
    Colour,  // the red, green and blue rings
};

struct RowClaim {
    bool convert = false;  // the row's slots hold its lines: convert it
    int32_t result = 0;    // the converter's result when `convert` is false
    uint32_t slot = 0;     // slot of the row in each ring
};

// Claims the next row (rowsConverted). Without a row to convert the result is
// 1 after a stop request and 0 after a failure, for a row beyond
// outputLines, or when the reader ended without delivering the row.
RowClaim claimRow(ScanSession& session, RowRings rings);

// Frees the row's slots for the reader and counts the row.
void releaseRow(ScanSession& session, RowRings rings, uint32_t slot);

// Checks the buffers and geometry a converter is about to use: `pixels`
// source samples must fit the per-pixel maps and the raw line, and the maps
// must exist when the converter shades through them.
bool rowFitsLine(const ScanSession& session, uint32_t pixels, bool usesMaps);

}  // namespace kr4v
