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

// Whether the data path can carry the request: a known mode, a window of
// positive size, lines of at most 5120 pixels.
bool geometryAcceptable(const ScanParameters& record, const ScanGeometry& geometry);

}  // namespace kr4v
