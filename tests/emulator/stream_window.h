#pragma once
// Windows for stream tests, planned and laid out by the driver's own window
// planner and scan-window request, so the stream is checked against what the
// driver predicts.

#include <cstdint>
#include <vector>

#include "commands/scan_window_request.h"
#include "emulator/wire_client.h"

namespace kr4v::virt::testing {

struct WindowSettings {
    uint8_t arrangement = 5;
    uint16_t layout = 4;
    uint16_t bits = 8;
    uint16_t xResolution = 600;
    uint16_t yResolution = 600;
    uint16_t yBase = 600;
    uint16_t width = 128;   // native pixels
    uint16_t height = 3;    // native lines
    uint16_t startPixel = 0;
    uint16_t startLine = 0;
    ScanWindowForm form = ScanWindowForm::Scan;
    uint16_t trailingWord = 16;  // the image scan's tag; 0 for reference captures
    uint8_t lampFlag = 0;
};

struct PlannedWindow {
    uint16_t outputPixels = 0;
    uint16_t outputLines = 0;
    uint16_t sensorPixels = 0;
    std::vector<uint16_t> lineOrder;  // entries actually described
    std::vector<uint8_t> request;     // the 26-byte request
    uint32_t lineBytes() const;
    uint32_t planeLines() const;  // lines on the pipe
    uint16_t bits = 8;
    uint16_t layout = 4;
};

PlannedWindow planWindow(const WindowSettings& settings);

// Programs the window, starts the scan and the data; true when all three
// were accepted.
bool startStream(WireClient& client, const PlannedWindow& window);

}  // namespace kr4v::virt::testing
