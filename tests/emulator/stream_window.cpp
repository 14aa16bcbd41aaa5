/*
 * Turns WindowSettings into a PlannedWindow and starts a stream from it. planWindow runs the
 * driver's planScanWindow for the sensor pixels, output size and line order. It then builds the
 * scan-window request bytes from those numbers. startStream sends that request, then StartScan,
 * then StartData, and gives up at the first answer that is missing or not accepted. lineBytes and
 * planeLines give the size of one line and the number of lines a reader must take.
 */
#include "emulator/stream_window.h"

#include "commands/line_order.h"
#include "commands/scan_window_planner.h"

namespace kr4v::virt::testing {

// 16-bit samples take two bytes each; every other width takes one.
uint32_t PlannedWindow::lineBytes() const { return uint32_t(outputPixels) * (bits == 16 ? 2 : 1); }

// Layout 4 sends three colour lines per output row; other layouts send one.
uint32_t PlannedWindow::planeLines() const { return uint32_t(outputLines) * (layout == 4 ? 3 : 1); }

PlannedWindow planWindow(const WindowSettings& settings) {
    PlannedWindow planned;
    planned.bits = settings.bits;
    planned.layout = settings.layout;
    std::vector<uint16_t> table(kLineOrderEntries, 0);
    uint16_t linesToMove = 0;
    planScanWindow(settings.arrangement, 0, settings.layout, 600, settings.yBase,
                   settings.xResolution, settings.yResolution, settings.width, settings.height, &planned.sensorPixels, &linesToMove,
                   &planned.outputPixels, &planned.outputLines, table.data());
    // Only the first planeLines entries of the table are kept.
    planned.lineOrder.assign(table.begin(), table.begin() + planned.planeLines());

    ScanWindowArgs args;
    args.startPixel = settings.startPixel;
    args.startLine = settings.startLine;
    // Rounds the sensor pixel count up to a multiple of 64; for example 1021 becomes 1024.
    args.sensorPixels = uint16_t((planned.sensorPixels + 63) / 64 * 64);
    args.linesToMove = linesToMove;
    args.xResolution = settings.xResolution;
    args.outputPixels = planned.outputPixels;
    args.channelLayout = settings.layout;
    args.sampleBits = settings.bits;
    args.kindField = 4;
    args.windowBit6 = 1;
    args.controlBit1 = 1;
    args.lampFlag = settings.lampFlag;
    args.yResolution = settings.yResolution;
    args.trailingWord = settings.trailingWord;
    args.unusedWord = 600;
    args.yBase = settings.yBase;
    args.outputLines = planned.outputLines;
    planned.request.assign(kScanWindowRequestLength, 0);
    buildScanWindowRequest(args, settings.form, planned.request.data());
    // The first byte is set to kScanWindowCode after the request is built.
    planned.request[0] = kScanWindowCode;
    return planned;
}

bool startStream(WireClient& client, const PlannedWindow& window) {
    for (const std::vector<uint8_t>& request :
         {window.request, std::vector<uint8_t>{command::kStartScan}, std::vector<uint8_t>{command::kStartData}}) {
        const auto answer = client.exchange(SubChannel::Commands, request);
        // A missing answer or a first byte other than kStatusAccepted stops the sequence, so later
        // commands are never sent.
        if (!answer || (*answer)[0] != kStatusAccepted) return false;
    }
    return true;
}

}  // namespace kr4v::virt::testing
