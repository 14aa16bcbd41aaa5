#pragma once
// One short capture of a few sensor lines at a fixed carriage position with
// the AFE values, exposures and option bits of its request, each colour's
// 8-bit lines into its own buffer. Used by the calibration run and by the
// 8-bit shading acquisition.

#include <cstdint>

#include "calibration/afe_values.h"
#include "commands/command_port.h"

namespace kr4v {

// How long one plane-line read of a capture may take.
inline constexpr uint32_t kCaptureReadTimeoutMs = 12'000;

// Everything a capture sends, but the port it is sent through.
struct CaptureRequest {
    uint16_t startLine = 0;
    uint16_t lineCount = 0;  // lines per colour
    uint8_t* bufferRed = nullptr;
    uint8_t* bufferGreen = nullptr;
    uint8_t* bufferBlue = nullptr;
    // Capacity of each of the three buffers. A capture whose planned lines
    // do not fit is refused before the scanner moves.
    uint32_t bufferBytes = 0;
    AfeValues afe{};
    ExposureValues exposure{};
    uint16_t resolutionX = 600;
    uint16_t resolutionY = 600;
    uint16_t startPixel = 0;
    uint8_t dark = 0;  // 1 = lamp off
    uint8_t optionBit0 = 0;
    uint8_t optionBit1 = 0;
    uint8_t optionBit2 = 0;
    uint16_t pixelCount = 0;
};

// What the window planner made of the request: bytes (samples) per plane
// line and lines per colour. Line l of a colour lands at l * pixelsPerLine
// samples into its buffer.
struct CaptureShape {
    uint16_t pixelsPerLine = 0;
    uint16_t linesPerColour = 0;
};

// Makes the capture through `port` and writes `shape`. Returns the capture's
// verdict (captureOk): 1 when every read got its full count, else 0.
int32_t captureLines(CommandPort& port, const CaptureRequest& request, CaptureShape& shape);

}  // namespace kr4v
