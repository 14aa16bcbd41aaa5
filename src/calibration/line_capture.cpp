#include "calibration/line_capture.h"

#include <cstring>
#include <vector>

#include "calibration/capture_program.h"
#include "commands/scan_window_planner.h"
#include "commands/scan_window_request.h"
#include "commands/stop_block.h"

namespace kr4v {

namespace {

// The calibration form of the scan-window request for an 8-bit capture in
// three colour planes.
void sendCaptureWindow(CommandPort& port, const CaptureRequest& r, const CapturePlan& plan) {
    ScanWindowArgs args = captureWindowArgs(r, plan);
    args.sampleBits = 8;
    setCalibrationWindow(port, args);
}

// One plane line, read with a read record and an event of its own. A read
// that has not finished within the wait is cancelled and counts as short.
bool readPlaneLine(platform::Handle device, uint8_t* buffer, uint32_t length) {
    platform::AsyncRead read;
    if (!read.start(device, buffer, length)) return false;
    if (read.wait(kCaptureReadTimeoutMs) == platform::AsyncRead::Wait::TimedOut) {
        read.cancel();
        return false;
    }
    uint32_t transferred = 0;
    return read.result(&transferred) && transferred == length;
}

bool fitsBuffers(const CaptureRequest& r, const CaptureShape& shape) {
    return uint64_t{shape.pixelsPerLine} * shape.linesPerColour <= r.bufferBytes;
}

// Reads every plane line into the buffer of its colour; false at the first
// short read.
bool readPlaneLines(platform::Handle device, const CaptureRequest& r, const CapturePlan& plan) {
    const uint32_t lineBytes = plan.shape.pixelsPerLine;
    std::vector<uint8_t> line(lineBytes);
    const uint32_t reads = uint32_t{plan.shape.linesPerColour} * 3u;
    for (uint32_t k = 0; k < reads; ++k) {
        if (!readPlaneLine(device, line.data(), lineBytes)) return false;
        const uint16_t entry = plan.lineTable[k];
        const uint32_t index = entry & 0x3FFFu;
        uint8_t* destination = bufferForColour(r, static_cast<uint16_t>(entry >> 14));
        if (destination && uint64_t{index + 1} * lineBytes <= r.bufferBytes)
            std::memcpy(destination + index * lineBytes, line.data(), lineBytes);
    }
    return true;
}

}  // namespace

int32_t captureLines(CommandPort& port, const CaptureRequest& request, CaptureShape& shape) {
    CapturePlan plan;
    const bool planned = planCapture(request, request.resolutionY, plan);
    shape = plan.shape;
    if (!planned || !fitsBuffers(request, plan.shape)) return 0;
    sendCaptureWindow(port, request, plan);
    if (!startCapture(port, request)) return 0;
    if (!readPlaneLines(port.handle, request, plan)) return 0;
    sendStopBlock(port.handle);
    return 1;
}

}  // namespace kr4v
