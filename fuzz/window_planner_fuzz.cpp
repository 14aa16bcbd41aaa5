// The window planner and the scan-window request on any arguments: the
// planner stays inside the line order table, and any window is laid into a
// request of exactly its fixed length.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "commands/line_order.h"
#include "commands/scan_window_planner.h"
#include "commands/scan_window_request.h"

// Draws the nine planner inputs from the fuzz data in a fixed order, then the remaining request
// fields. Once the data runs out, FuzzedDataProvider yields zeros, so short inputs still reach
// every call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const auto arrangement = in.ConsumeIntegral<uint8_t>();
    const auto shift = in.ConsumeIntegral<uint8_t>();
    const auto layout = in.ConsumeIntegral<uint16_t>();
    const auto xBase = in.ConsumeIntegral<uint16_t>();
    const auto yBase = in.ConsumeIntegral<uint16_t>();
    const auto xRes = in.ConsumeIntegral<uint16_t>();
    const auto yRes = in.ConsumeIntegral<uint16_t>();
    const auto width = in.ConsumeIntegral<uint16_t>();
    const auto height = in.ConsumeIntegral<uint16_t>();

    // The buffer holds exactly kLineOrderEntries entries, so any planner write past the table
    // lands outside the vector's allocation, where ASan sees it.
    std::vector<uint16_t> order(kr4v::kLineOrderEntries, 0xBEEF);
    uint16_t sensorPixels = 0, linesToMove = 0, outputPixels = 0, outputLines = 0;
    const int planned = kr4v::planScanWindow(arrangement, shift, layout, xBase, yBase, xRes, yRes, width, height,
                                             &sensorPixels, &linesToMove, &outputPixels, &outputLines,
                                             order.data());
    kr4v::ScanWindowArgs args;
    args.startPixel = in.ConsumeIntegral<uint16_t>();
    args.startLine = in.ConsumeIntegral<uint16_t>();
    // The planner's sensor width is used only when it returned 1; otherwise a fuzzed width goes
    // in, so the builder also sees widths the planner would never produce.
    args.sensorPixels = planned == 1 ? sensorPixels : in.ConsumeIntegral<uint16_t>();
    args.linesToMove = linesToMove;
    args.xResolution = xRes;
    args.outputPixels = outputPixels;
    args.outputLines = outputLines;
    args.channelLayout = layout;
    args.sampleBits = in.ConsumeIntegral<uint16_t>();
    args.formatBit = in.ConsumeIntegral<uint8_t>();
    args.scanOption = in.ConsumeIntegral<uint8_t>();
    args.kindField = in.ConsumeIntegral<uint8_t>();
    args.controlField = in.ConsumeIntegral<uint8_t>();
    args.extraField = in.ConsumeIntegral<uint8_t>();
    args.yResolution = yRes;
    args.wideSamples = in.ConsumeIntegral<uint8_t>();
    args.yBase = yBase;
    args.extraLinesFactor = in.ConsumeIntegral<uint16_t>();
    // The request is laid into exactly its own length: ASan sees any byte
    // written past it.
    for (kr4v::ScanWindowForm form : {kr4v::ScanWindowForm::Scan, kr4v::ScanWindowForm::Calibration}) {
        // Each form gets a fresh buffer of exactly the request length, so a short write in one
        // form cannot hide behind bytes left by the other.
        std::vector<uint8_t> request(kr4v::kScanWindowRequestLength);
        kr4v::buildScanWindowRequest(args, form, request.data());
    }
    return 0;
}
