#pragma once
// The scan window in device units, computed from the caller's window in
// 1/300 inch, the rounded resolution and the ScanMode.

#include <cstdint>

#include "interface/round_resolution.h"
#include "kr4vspi/kr4vspi.h"

namespace kr4v {

// Widest line the pixel maps and the line slots hold.
inline constexpr uint32_t kMaxLinePixels = 5120;

struct ScanGeometry {
    uint16_t xResolution = 0;
    uint16_t yResolution = 0;
    uint16_t verticalBaseDpi = 600;
    uint16_t originX600 = 0;
    uint16_t originY = 0;
    uint16_t windowWidth600 = 0;
    uint16_t windowHeight = 0;  // in verticalBaseDpi units, plus 1
    uint16_t outputPixels = 0;
    uint16_t outputLines = 0;
    uint16_t rawLinePixels = 0;
    uint16_t rawLineCount = 0;
    uint32_t rowBytes = 0;
};

// One row of the mode table.
struct ModeTraits {
    uint16_t channelLayout;  // 2 one channel per raw line, 4 three colour planes
    uint16_t sampleBits;
    int32_t wideSamples;
    uint32_t bytesPerPixelTimes8;  // row bytes = outputPixels * this / 8
};

// The traits of a ScanMode the data path carries; null for any other.
const ModeTraits* modeTraits(uint16_t scanMode);

// The geometry of `record` at `choice`, in 32-bit signed arithmetic with
// each result kept as 16 bits. Line art rounds the width to whole bytes.
ScanGeometry computeGeometry(const ScanParameters& record, const ResolutionChoice& choice);

// The colour arrangement and horizontal base StartScan plans the window
// with.
inline constexpr uint8_t kScanArrangement = 5;
inline constexpr uint16_t kHorizontalBaseDpi = 600;

// Pixels per raw line the window planner gives for `geometry` in
// `channelLayout`, as StartScan plans it; 0 when the planner refuses it.
uint16_t plannedLinePixels(const ScanGeometry& geometry, uint16_t channelLayout);

// Whether the data path can carry the request: a known mode, a window of
// positive size, lines of at most 5120 pixels (for colour, the planned line
// the scanner sends, which must fit one slot).
bool geometryAcceptable(const ScanParameters& record, const ScanGeometry& geometry);

}  // namespace kr4v
