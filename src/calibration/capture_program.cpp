/*
 * Turns a capture request into a three-plane window plan, fills in the scan-window arguments
 * common to both capture depths, and programs and starts the scanner. A capture first plans, then
 * sends the window from the plan, then calls startCapture. It reads lines in the order of
 * plan.lineTable, whose colour codes bufferForColour maps to buffers.
 */
#include "calibration/capture_program.h"

#include "commands/scan_window_planner.h"
#include "commands/set_afe_gain.h"
#include "commands/set_exposure_time.h"
#include "commands/set_start_scan.h"
#include "commands/start_data_command.h"
#include "commands/wait_until_ready.h"

namespace kr4v {

namespace {

// Arrangement 5 puts the planes of one line in the order blue, green, red;
// no shift between them.
constexpr uint8_t kCaptureArrangement = 5;
constexpr uint8_t kCaptureColourShift = 0;
constexpr uint16_t kSensorBaseDpi = 600;

uint16_t roundUpTo64(uint16_t value) {
    // Done in 32 bits: 1000 becomes (1000 + 63) / 64 * 64 = 1024, and an exact multiple such as
    // 640 is kept.
    return static_cast<uint16_t>((uint32_t{value} + 63u) / 64u * 64u);
}

}  // namespace

bool planCapture(const CaptureRequest& request, uint16_t resolutionY, CapturePlan& plan) {
    // The table is reset to zeros, colour code 0, before the planner fills it, so any entry the
    // planner leaves untouched lands in no buffer.
    plan.lineTable.assign(kLineOrderEntries, 0);
    const int planned = planScanWindow(
        kCaptureArrangement, kCaptureColourShift, kThreePlanes, kSensorBaseDpi, kSensorBaseDpi, request.resolutionX,
        resolutionY, request.pixelCount, request.lineCount, &plan.sensorPixels, &plan.linesToMove,
        &plan.shape.pixelsPerLine, &plan.shape.linesPerColour, plan.lineTable.data());
    plan.sensorPixels = roundUpTo64(plan.sensorPixels);
    // The plan's shape is written even when this returns false, so a caller can still pass it on.
    return planned == 1 && plan.shape.pixelsPerLine != 0 && plan.shape.linesPerColour != 0;
}

ScanWindowArgs captureWindowArgs(const CaptureRequest& r, const CapturePlan& plan) {
    ScanWindowArgs args;
    args.startPixel = r.startPixel;
    args.startLine = r.startLine;
    args.sensorPixels = plan.sensorPixels;
    args.linesToMove = plan.linesToMove;
    args.xResolution = r.resolutionX;
    args.outputPixels = plan.shape.pixelsPerLine;
    args.outputLines = plan.shape.linesPerColour;
    args.channelLayout = kThreePlanes;
    args.kindField = 4;
    args.windowBit6 = 1;
    args.controlBit0 = r.optionBit0;
    args.controlBit1 = r.optionBit1;
    args.controlBit2 = r.optionBit2;
    args.lampFlag = r.dark;
    args.yResolution = r.resolutionY;
    return args;
}

bool startCapture(CommandPort& port, const CaptureRequest& request) {
    const ExposureValues& e = request.exposure;
    ProcessCommandSetExposureTime(port, e.startRed, e.red, e.startGreen, e.green, e.startBlue,
                                  e.blue);
    const AfeValues& afe = request.afe;
    setAfeOffsetsAndGains(port, afe.offsetRed, afe.gainRed, afe.offsetGreen, afe.gainGreen,
                          afe.offsetBlue, afe.gainBlue);
    // Only the start-data result decides the return value; the exposure, AFE and start commands
    // report nothing here.
    waitUntilReady(port.handle);
    ProcessCommandSetStartScan(port);
    return startDataCommand(port) == 1;
}

uint8_t* bufferForColour(const CaptureRequest& request, uint16_t code) {
    switch (code) {
        case 3: return request.bufferRed;
        case 2: return request.bufferGreen;
        case 1: return request.bufferBlue;
        default: return nullptr;
    }
}

}  // namespace kr4v
