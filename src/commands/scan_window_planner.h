#pragma once
// The window planner: how the requested resolutions are sampled from the
// sensor's native grid (a DDA per direction), what the scanner must read and
// move, and in which order the raw lines arrive.

#include <cstdint>

#include "commands/line_order.h"

namespace kr4v {

// Colour arrangement codes with bit 7 set leave the line order table alone.
inline constexpr uint8_t kSkipLineOrder = 0x80;
// Channel layouts: three colour planes, or one channel (blue for layout 1,
// green for every other value).
inline constexpr uint16_t kThreePlanes = 4;
inline constexpr uint16_t kBlueChannel = 1;
// Output pixels per line are a multiple of this.
inline constexpr uint16_t kOutputPixelQuantum = 64;

// Plans a window of `width` native pixels by `height` native lines at the
// given resolutions. Writes the
// sensor pixels per line, the lines to move (= height), the output pixels
// per line, the output lines and, unless `arrangement` has bit 7 set, the
// line order table (`lineOrderTable` holds kLineOrderEntries entries; the
// whole table is rewritten). Returns 1, or 0 with the outputs untouched when
// a resolution is 0 or above its base, the width rounded up to 4 or the
// height exceeds 14400, or the sensor pixel count would not fit 16 bits.
int planScanWindow(uint8_t arrangement, uint8_t colourShift, uint16_t channelLayout, uint16_t xBase,
                   uint16_t yBase, uint16_t xResolution, uint16_t yResolution, uint16_t width,
                   uint16_t height, uint16_t* sensorPixels, uint16_t* linesToMove,
                   uint16_t* outputPixels, uint16_t* outputLines, uint16_t* lineOrderTable);

}  // namespace kr4v
