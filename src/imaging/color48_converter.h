#pragma once
// color48Converter: the RowConverter of 48-bit colour (scan mode 10).

#include <cstdint>

#include "imaging/scan_session.h"

namespace kr4v {

// Converts the next row from the red, green and blue rings into rowBytes
// bytes at `row`: each colour corrected against its own white and black
// references, then looked up in its own 65,536-entry gamma section; 16-bit
// samples low byte first at channelPosRed/Green/Blue of each pixel. Returns
// 1 when the row was written or the scan was stopped, 0 when the scan failed
// or has no such row.
int32_t color48Converter(ScanSession& session, uint8_t* row);

}  // namespace kr4v
