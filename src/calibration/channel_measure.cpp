/*
 * Reduces a channel's white and dark captures to the brightest white block and the darkest dark
 * block, each averaged over every line, plus their midpoint.
 */
#include "calibration/channel_measure.h"

#include <algorithm>

namespace kr4v {

namespace {

// Average of block `block` (10 pixels) over all lines.
uint16_t blockAverage(const uint8_t* buffer, uint32_t block, uint16_t pixelsPerLine,
                      uint16_t lines) {
    uint32_t sum = 0;
    for (uint32_t line = 0; line < lines; ++line) {
        const uint8_t* first = buffer + line * pixelsPerLine + block * kMeasureBlockPixels;
        for (uint32_t p = 0; p < kMeasureBlockPixels; ++p) sum += first[p];
    }
    return static_cast<uint16_t>(sum / (lines * uint32_t{kMeasureBlockPixels}));
}

}  // namespace

ChannelLevels measureChannel(const uint8_t* white, const uint8_t* dark, uint16_t pixelsPerLine,
                             uint16_t linesPerColour) {
    ChannelLevels levels;
    // With no lines no block is measured, which also keeps blockAverage from dividing by zero; the
    // result is darkMin 255, whiteMax 0, midLevel 127. A width of 105 gives 10 blocks and drops
    // the last 5 pixels.
    const uint32_t blocks = linesPerColour == 0 ? 0 : pixelsPerLine / kMeasureBlockPixels;
    for (uint32_t b = 0; b < blocks; ++b) {
        levels.whiteMax = std::max(levels.whiteMax, blockAverage(white, b, pixelsPerLine, linesPerColour));
        levels.darkMin = std::min(levels.darkMin, blockAverage(dark, b, pixelsPerLine, linesPerColour));
    }
    levels.midLevel = static_cast<uint16_t>((levels.darkMin + levels.whiteMax) / 2);
    return levels;
}

}  // namespace kr4v
