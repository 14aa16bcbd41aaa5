#pragma once
// Levels of one colour channel from a white and a dark capture, averaged
// over blocks of 10 pixels so that a single hot or dead pixel does not steer
// the calibration.

#include <cstdint>

namespace kr4v {

inline constexpr uint16_t kMeasureBlockPixels = 10;

struct ChannelLevels {
    uint16_t midLevel = 0;   // (darkMin + whiteMax) / 2
    uint16_t darkMin = 255;  // smallest block average of the dark lines
    uint16_t whiteMax = 0;   // largest block average of the white lines
};

// Line i of either buffer begins at byte i * pixelsPerLine, as the capture
// stores it; only whole blocks of 10 pixels are used.
ChannelLevels measureChannel(const uint8_t* white, const uint8_t* dark, uint16_t pixelsPerLine,
                             uint16_t linesPerColour);

}  // namespace kr4v
