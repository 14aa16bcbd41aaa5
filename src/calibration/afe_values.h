#pragma once
// The values a capture or a scan programs into the scanner: the six AFE
// bytes, in the order the front end takes them (offset and gain of red, then
// green, then blue), and the exposure window of each colour's light.

#include <cstdint>

namespace kr4v {

struct AfeValues {
    uint8_t offsetRed = 32;
    uint8_t gainRed = 2;
    uint8_t offsetGreen = 32;
    uint8_t gainGreen = 2;
    uint8_t offsetBlue = 32;
    uint8_t gainBlue = 2;
};

// Start and stop word of each colour's exposure, as command 0x76 takes them.
struct ExposureValues {
    uint16_t startRed = 4;
    uint16_t red = 325;
    uint16_t startGreen = 4;
    uint16_t green = 325;
    uint16_t startBlue = 4;
    uint16_t blue = 325;
};

}  // namespace kr4v
