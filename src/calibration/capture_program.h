#pragma once
// What the 8-bit and the 16-bit line captures share: planning the capture
// window in three colour planes, and programming and starting the scanner
// for it (exposures, AFE, ready wait, start, start-data request).

#include <cstdint>
#include <vector>

#include "calibration/line_capture.h"
#include "commands/scan_window_request.h"

namespace kr4v {

struct CapturePlan {
    uint16_t sensorPixels = 0;  // rounded up to a multiple of 64
    uint16_t linesToMove = 0;
    CaptureShape shape{};
    // Arrival order of the plane lines: colour code in bits 15-14 (3 red,
    // 2 green, 1 blue, 0 none), line index in bits 13-0.
    std::vector<uint16_t> lineTable;
};

// Plans the window of `request` at resolutionX x `resolutionY`. False when
// the planner refuses it or it holds no line: nothing can be captured.
bool planCapture(const CaptureRequest& request, uint16_t resolutionY, CapturePlan& plan);

// The scan-window arguments both capture paths share: the request's window
// and option bits in three colour planes (kind field 4); the sample bits
// and the form are each path's.
ScanWindowArgs captureWindowArgs(const CaptureRequest& request, const CapturePlan& plan);

// Sends the request's exposures and AFE values, waits until the scanner is
// ready and starts the capture. False when the start-data request was not
// accepted: no lines will come. The other commands' failures are left to
// the start-data request and the reads to show.
bool startCapture(CommandPort& port, const CaptureRequest& request);

// The buffer of colour code `code`, or null for code 0.
uint8_t* bufferForColour(const CaptureRequest& request, uint16_t code);

}  // namespace kr4v
