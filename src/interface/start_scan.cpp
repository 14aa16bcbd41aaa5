// StartScan: buffers, calibration, shading, window, AFE, exposure, start
// command and the reader thread, in this order.
#include <cstring>

#include "calibration/afe_values.h"
#include "calibration/calibration_run.h"
#include "commands/command_port.h"
#include "commands/scan_window_planner.h"
#include "commands/scan_window_request.h"
#include "commands/send_user_command.h"
#include "commands/set_afe_gain.h"
#include "commands/set_exposure_time.h"
#include "commands/set_start_scan.h"
#include "commands/stop_block.h"
#include "commands/wait_until_ready.h"
#include "imaging/shading16.h"
#include "imaging/shading8.h"
#include "interface/scan_buffers.h"
#include "interface/scan_control.h"
#include "interface/scanner_state.h"
#include "platform/clock.h"

namespace kr4v {

namespace {

// Lines read for shading without the transparency adapter. The count is doubled for 1200-line
// scans and subtracted from the window's start line.
constexpr uint16_t kShadingLines = 40;
// Shading lines with the transparency adapter. The count is also taken off the distance the
// adapter is moved.
constexpr uint16_t kShadingLinesAdapter = 50;
// Passed unchanged as the first value of each channel's pair in the exposure command.
constexpr uint16_t kExposureStart = 4;
// User command that moves the adapter. Its 64-byte buffer carries the distance as a little-endian
// 16-bit word.
constexpr uint8_t kAdapterMoveCommand = 0x74;
// Lines added to rawLineCount just before the window is planned.
constexpr uint32_t kRawLineExtra = 10;

// Only yResolution 1200 with xResolution 600 counts. Those scans double the vertical offsets and
// the shading lines.
bool isTwelveHundredScan(const ScannerState& s) {
    return s.yResolution == 1200 && s.xResolution == 600;
}

// Releases what this StartScan allocated when it cannot go on; the gamma
// table of SetParameters stays until StopScan.
int32_t abandonStart(ScannerState& s) {
    releaseScanStore(s);
    // Always 0, so callers can return its result directly as the failed start.
    return 0;
}

uint16_t horizontalStart(const ScannerState& s) {
    // The left margin depends on the adapter. For example, originX600 100 with leftAdd 20 gives a
    // start of 120, or 100 plus taLeftAdd when transparencyAdapter is 1.
    return static_cast<uint16_t>(s.originX600 + (s.transparencyAdapter == 1 ? s.taLeftAdd : s.leftAdd));
}

ShadingRequest shadingRequest(const ScannerState& s, uint16_t lineCount, uint16_t startPixel) {
    // Covers windowWidth600 pixels from startPixel and lineCount lines from kStartY, using the
    // calibrated AFE values and the working exposures. Both resolution fields are set from
    // xResolution.
    ShadingRequest request;
    request.startLine = s.kStartY;
    request.lineCount = lineCount;
    request.mode = 1;
    request.afe = calibratedAfeValues(s);
    request.exposure = workingExposures(s);
    request.resolutionX = s.xResolution;
    request.resolutionY = s.xResolution;
    request.startPixel = startPixel;
    request.pixelCount = s.windowWidth600;
    request.transparency = s.transparencyAdapter;
    return request;
}

int32_t acquireShading(ScannerState& s, CommandPort& port, uint16_t lineCount, uint16_t startPixel) {
    const ShadingRequest request = shadingRequest(s, lineCount, startPixel);
    // 16-bit samples use the session's six reference arrays, which prepareAndCalibrate allocated
    // for that width. Other widths go to the 8-bit path with the per-channel pixel maps.
    if (s.sampleBits == 16) {
        // Non-null here, because prepareAndCalibrate returned early when prepareScanSession gave
        // none.
        ScanSession& scan = *s.session;
        const ReferenceArrays refs{scan.whiteRefRed.get(),   scan.blackRefRed.get(),
                                   scan.whiteRefGreen.get(), scan.blackRefGreen.get(),
                                   scan.whiteRefBlue.get(),  scan.blackRefBlue.get()};
        return acquireShading16(port, s, request, s.channelLayout, s.sampleBits, refs);
    }
    return acquireShading8(port, s, request, s.pixelMapRed, s.pixelMapGreen, s.pixelMapBlue);
}

int16_t verticalStart(const ScannerState& s) {
    int32_t y = 0;
    // With shading skipped, any nonzero skipShading places the window at kStartY. Otherwise
    // 1200-line scans double topAdd: originY 30 with topAdd 10 gives 50, against 40 at other
    // resolutions.
    if (s.skipShading != 0) {
        y = s.kStartY;
    } else if (isTwelveHundredScan(s)) {
        y = s.originY + 2 * s.topAdd;
    } else {
        y = s.originY + s.topAdd;
    }
    const auto y16 = static_cast<int16_t>(y);
    // Narrowed to 16 bits, and a negative start becomes 0.
    return y16 < 0 ? int16_t{0} : y16;
}

// Moves the transparency adapter into place: the distance from the adapter's
// calibration position to the window, never negative.
void moveAdapter(const ScannerState& s, CommandPort& port, uint16_t lineCount) {
    int32_t distance = 0;
    if (isTwelveHundredScan(s)) {
        // On a 1200-line scan only the offset part is doubled. For example, originY 100, taTopAdd
        // 80, taKStartY 20 and lineCount 50 give 100 + 2 × 10 = 120 here.
        distance = s.originY + 2 * (s.taTopAdd - s.taKStartY - lineCount);
    } else {
        // With the same numbers at other resolutions: 100 + 80 − 20 − 50 = 110.
        distance = s.originY + s.taTopAdd - s.taKStartY - lineCount;
    }
    auto d16 = static_cast<int16_t>(distance);
    if (d16 < 0) d16 = 0;
    uint8_t buffer[64] = {};
    // Low byte first, then the high byte.
    buffer[0] = static_cast<uint8_t>(d16 & 0xFF);
    buffer[1] = static_cast<uint8_t>((d16 >> 8) & 0xFF);
    ProcessCommandSendUserCommand(port, kAdapterMoveCommand, buffer, 64, buffer, 64);
    // Gives the carriage time to finish the move before the next command.
    platform::sleepMs(kCarriagePauseMs);
}

void planWindow(ScannerState& s) {
    // planScanWindow writes the sensor pixel count, the lines to move, the raw line size and
    // count, and the session's line order straight into the state. Later steps read those fields.
    planScanWindow(kScanArrangement, 0, s.channelLayout, kHorizontalBaseDpi, s.verticalBaseDpi,
                   s.xResolution, s.yResolution, s.windowWidth600, s.windowHeight, &s.sensorPixels,
                   &s.linesToMove, &s.rawLinePixels, &s.rawLineCount, s.session->lineOrder.data());
}

int32_t programWindow(const ScannerState& s, CommandPort& port, uint16_t startX, int32_t startY) {
    ScanWindowArgs args;
    args.startPixel = startX;
    args.startLine = static_cast<uint16_t>(startY);
    args.sensorPixels = s.sensorPixels;
    args.linesToMove = s.linesToMove;
    args.xResolution = s.xResolution;
    args.outputPixels = s.rawLinePixels;
    // The window asks for four lines more than the planned raw count.
    args.outputLines = static_cast<uint16_t>(s.rawLineCount + 4);
    args.channelLayout = s.channelLayout;
    args.sampleBits = s.sampleBits;
    args.scanOption = s.scanOption;
    args.kindField = static_cast<uint8_t>(s.deviceKind);
    // These fixed words go to setScanWindow as they stand, unchanged for every scan.
    args.windowBit6 = 1;
    args.controlBit1 = 1;
    args.resolutionModeBit = s.resolutionModeBit;
    args.lampFlag = s.taWindowFlag;
    args.yResolution = s.yResolution;
    args.trailingWord = 16;
    args.unusedWord = 600;
    args.yBase = s.verticalBaseDpi;
    return setScanWindow(port, args);
}

int32_t programExposure(const ScannerState& s, CommandPort& port) {
    // All three channels take the same first value and their own calibrated exposure.
    return ProcessCommandSetExposureTime(port, kExposureStart, s.calibratedExposureRed, kExposureStart,
                                         s.calibratedExposureGreen, kExposureStart,
                                         s.calibratedExposureBlue);
}

// Steps up to the shading acquisition. Returns 0 when the scan cannot go on.
int32_t prepareAndCalibrate(ScannerState& s, CommandPort& port, StartScanRecord& record) {
    // Order matters: the session must exist before the callback is kept, its line store is
    // touched, or the references are allocated.
    ScanSession* session = prepareScanSession(s);
    if (!session) return 0;  // nothing else changed
    s.progressCallback = record.progressCallback;
    // Zeroes the first four bytes of the new line store.
    std::memset(session->lineStore.get(), 0, 4);
    if (s.sampleBits == 16 && !allocateReferences(*session)) return abandonStart(s);

    waitUntilReady(s.controlHandle);
    // Calibration runs when it is flagged as needed, or on every start once testEntry has marked
    // test mode. The flag is cleared even when that run fails.
    if (s.calibrationNeeded == 1 || s.testModeEntered == 1) {
        s.lastResult = runCalibration(port, s, s.kStartY);
        s.calibrationNeeded = 0;
    }
    // Checked even when no calibration ran, so a zero lastResult left by an earlier step also
    // stops this start.
    if (s.lastResult == 0) return abandonStart(s);
    return 1;
}

// What the reader and the row converters of this scan work with.
void describeScan(const ScannerState& s, ScanSession& session) {
    session.scanMode = s.scanMode;
    session.sampleBits = s.sampleBits;
    session.wideSamples = s.wideSamples;
    session.outputPixels = s.outputPixels;
    session.outputLines = s.outputLines;
    session.rawLinePixels = s.rawLinePixels;
    session.rawLineCount = s.rawLineCount;
    session.rowBytes = s.rowBytes;
    session.lineArtThreshold = s.lineArtThreshold;
    session.gammaTable = s.gammaTable;
    session.channelPosRed = s.channelPosRed;
    session.channelPosGreen = s.channelPosGreen;
    session.channelPosBlue = s.channelPosBlue;
    // Each scan starts converting from its first row.
    session.rowsConverted = 0;
    session.controlHandle = s.controlHandle;
    session.deviceKind = s.deviceKind;
    session.directReadMode = s.directReadMode;
    session.directReadPace = s.directReadPace;
}

// A reader thread that cannot be made fails the scan: the store goes, the
// failure stays for ReadScannedData to report.
int32_t failWithoutReader(ScanSession& session) {
    // With lineStore null and no reader started, scanRunning reports no scan. A later StartScan
    // then does not call stopScan for this one.
    session.scanFailed.store(1);
    session.lineStore.reset();
    session.planeSlotsRed.fill(nullptr);
    session.planeSlotsGreen.fill(nullptr);
    session.planeSlotsBlue.fill(nullptr);
    return 0;
}

}  // namespace

int32_t startScan(ScannerState& s, StartScanRecord& record) {
    // Set before any check, so a refused start still carries this status.
    record.status = statusScanStarted;
    // A scan still running (no StopScan since the last start) is ended first,
    // so its reader and buffers are not lost.
    stopRunningScan(s);
    // Nothing is allocated until the parameters have been accepted.
    if (!s.parametersValid) return 0;
    CommandPort port = commandPortOf(s);
    if (!prepareAndCalibrate(s, port, record)) return 0;

    uint16_t lineCount = s.transparencyAdapter == 1 ? kShadingLinesAdapter : kShadingLines;
    // The adapter gets a second calibration at its own start line. When shading runs, that result
    // is replaced by the shading result.
    if (s.transparencyAdapter == 1) s.lastResult = runCalibration(port, s, s.taKStartY);
    const uint16_t startX = horizontalStart(s);
    if (s.skipShading != 1) {
        s.lastResult = acquireShading(s, port, lineCount, startX);
        if (s.lastResult == 0) return abandonStart(s);
    }

    // The extra lines are added before planning, so planScanWindow sees the enlarged count.
    s.rawLineCount = static_cast<uint16_t>(s.rawLineCount + kRawLineExtra);
    planWindow(s);
    const int16_t startY = verticalStart(s);
    // The adapter moves after planning and before the window is programmed. Its distance uses the
    // single, undoubled line count.
    if (s.transparencyAdapter == 1) moveAdapter(s, port, lineCount);
    s.taWindowFlag = s.transparencyAdapter;
    // Rounds up to a multiple of 64: 1000 becomes 1024, and 1024 stays as it is.
    s.sensorPixels = static_cast<uint16_t>((s.sensorPixels + 63) / 64 * 64);
    // Doubled only after shading, so shading worked with the single values.
    if (isTwelveHundredScan(s)) {
        lineCount = static_cast<uint16_t>(lineCount * 2);
        s.kStartY = static_cast<uint16_t>(s.kStartY * 2);
    }
    // The start line backs off by the shading lines and kStartY. For example, startY 130,
    // lineCount 40 and kStartY 20 give 70.
    s.lastResult = programWindow(s, port, startX, int32_t{startY} - lineCount - s.kStartY);
    const AfeValues afe = calibratedAfeValues(s);
    // The window, AFE and exposure results overwrite one another; only the start command's result
    // is checked below.
    s.lastResult = setAfeOffsetsAndGains(port, afe.offsetRed, afe.gainRed, afe.offsetGreen,
                                         afe.gainGreen, afe.offsetBlue, afe.gainBlue);
    s.lastResult = programExposure(s, port);
    s.lastResult = waitUntilReady(s.controlHandle);
    s.lastResult = ProcessCommandSetStartScan(port);
    // A scanner that did not take the start gets no reader: a StartScan that
    // returns 0 leaves no scan running. The stop block ends a start whose
    // answer alone was lost.
    if (s.lastResult == 0) {
        sendStopBlock(s.controlHandle);
        return abandonStart(s);
    }
    // Filled before the reader starts so the thread never sees a half-described session.
    describeScan(s, *s.session);
    if (!s.readerThread.start(s.session, s.readerProc)) return failWithoutReader(*s.session);
    s.readerThreadId = s.readerThread.id();
    // The start command's nonzero result is returned.
    return s.lastResult;
}

}  // namespace kr4v
