#pragma once
// color24Converter: the RowConverter of 24-bit colour (scan mode 2).

#include <cstdint>

#include "imaging/scan_session.h"

namespace kr4v {

// Converts the next row from the red, green and blue rings into rowBytes
// bytes at `row`: shading maps per colour, then (with a gamma table) each
// colour's 12-bit index from its own value and a nibbleBlend of the other
// two; samples placed at channelPosRed/Green/Blue of each pixel. Returns 1
// when the row was written or the scan was stopped, 0 when the scan failed
// or has no such row.
int32_t color24Converter(ScanSession& session, uint8_t* row);

}  // namespace kr4v
