/*
 * Turns the parsed ScanOptions into what the driver is asked for, and sizes the image from what
 * the driver reports back. checkScanOptions rejects option combinations before anything is sent.
 * makeScanParameters fills the SetParameters record through scannedMode, so grey made from colour
 * is scanned as colour. imageSpecFor and rowShapeFor then take the image's width and resolutions
 * from the ParameterReport rather than from the options, so they must run after the driver has
 * answered.
 */
#include "scan_request.h"

#include <algorithm>

#include "row_width.h"

namespace kr4v::tool {

namespace {
// Light source values of the scan parameters.
constexpr uint8_t kReflective = 0;
constexpr uint8_t kTransparencyAdapter = 1;
}  // namespace

// Any depth other than 16 picks the 8-bit-per-sample mode (depth 8 gray gives scanModeGray8). Line
// art ignores depth.
uint16_t scanModeFor(ColourMode mode, int depth) {
    switch (mode) {
        case ColourMode::lineArt: return scanModeLineArt;
        case ColourMode::gray: return depth == 16 ? scanModeGray16 : scanModeGray8;
        case ColourMode::color: return depth == 16 ? scanModeColor48 : scanModeColor24;
    }
    // Reached only for a ColourMode value outside the enum.
    return scanModeColor24;
}

int gammaSampleBits(ColourMode mode, int depth) { return mode == ColourMode::lineArt ? 0 : depth; }

// Checks run in order and the first failure sets `error` and returns. On success `error` is left
// untouched.
bool checkScanOptions(const ScanOptions& options, std::string& error) {
    if (options.mode == ColourMode::lineArt && options.depthGiven) {
        error = "line art has a depth of 1 bit; --depth applies to gray and color";
        return false;
    }
    if (options.mode == ColourMode::lineArt && (options.gamma || !options.gammaTableFile.empty())) {
        error = "line art takes no gamma; use --threshold";
        return false;
    }
    if (options.threshold && options.mode != ColourMode::lineArt) {
        error = "--threshold applies to line art (--mode lineart)";
        return false;
    }
    if (options.greyFrom && options.mode != ColourMode::gray) {
        error = "--gray-from makes grey from a colour scan; use it with --mode gray";
        return false;
    }
    if (options.batch.enabled && options.outputGiven) {
        error = "--batch names its files by its pattern; leave out -o";
        return false;
    }
    if ((options.virtualGiven || !options.document.empty()) && options.device == DeviceChoice::scanner) {
        error = "--virtual and --document need the virtual scanner, not --device scanner";
        return false;
    }
    return true;
}

ScanParameters makeScanParameters(const ScanOptions& options, const Window300& window,
                                  const uint16_t* gammaTable) {
    ScanParameters record{};
    record.left = window.left;
    record.top = window.top;
    record.right = window.right;
    record.bottom = window.bottom;
    record.resolution = static_cast<uint16_t>(options.resolution);
    // With --gray-from and --mode gray this asks the driver for Color24, or Color48 at depth 16,
    // not a grey mode.
    record.scanMode = scanModeFor(scannedMode(options), options.depth);
    // Always filled in, 128 when no --threshold is given. Non-line-art modes therefore send 128.
    record.lineArtThreshold = static_cast<uint16_t>(options.thresholdOrDefault());
    record.lightSource = options.transparency ? kTransparencyAdapter : kReflective;
    // Line art always gets null, the driver's default table, whatever `gammaTable` holds.
    record.gammaTable = options.mode == ColourMode::lineArt ? nullptr : gammaTable;
    return record;
}

ImageSpec imageSpecFor(ColourMode mode, int depth, const ParameterReport& report) {
    ImageSpec imageSpec;
    imageSpec.height = report.outputLines;
    imageSpec.xDpi = report.xResolution;
    imageSpec.yDpi = report.yResolution;
    switch (mode) {
        case ColourMode::lineArt:
            imageSpec.kind = PixelKind::lineArt;
            imageSpec.bitsPerSample = 1;
            break;
        case ColourMode::gray:
            imageSpec.kind = PixelKind::gray;
            imageSpec.bitsPerSample = depth;
            break;
        case ColourMode::color:
            imageSpec.kind = PixelKind::color;
            imageSpec.bitsPerSample = depth;
            break;
    }
    // The width comes from the row bytes. If channels() is 3 at depth 8, bitsPerPixel is 24 and
    // rowBytes 7500 gives 7500*8/24 = 2500 pixels. Integer division drops trailing padding bits,
    // and the 64-bit product keeps rowBytes*8 from overflowing.
    const uint32_t bitsPerPixel = static_cast<uint32_t>(imageSpec.channels() * imageSpec.bitsPerSample);
    imageSpec.width = static_cast<uint32_t>(uint64_t{report.rowBytes} * 8 / bitsPerPixel);
    return imageSpec;
}

ColourMode scannedMode(const ScanOptions& options) {
    // Grey is made from colour only when gray is the mode asked for.
    return options.greyFrom && options.mode == ColourMode::gray ? ColourMode::color : options.mode;
}

RowShape rowShapeFor(const ScanOptions& options, const Window300& window, const ParameterReport& report) {
    RowShape shape;
    // Sized for the mode actually scanned, so grey-from-colour rows are colour rows here.
    shape.driver = imageSpecFor(scannedMode(options), options.depth, report);
    shape.driverRowBytes = report.rowBytes;
    // Driver rows may hold more pixels than the window. The width is clamped to the window's width
    // converted by image::windowPixels at the report's x resolution.
    shape.driver.width =
        std::min(shape.driver.width, image::windowPixels(uint32_t{window.right} - window.left, report.xResolution));
    if (options.mode == ColourMode::gray) shape.greyFrom = options.greyFrom;
    // Set when the driver returns twice the rows per inch, e.g. 600 x 1200, unless --native-aspect
    // keeps them as delivered.
    shape.squarePixels = !options.nativeAspect && report.yResolution == 2u * report.xResolution;
    return shape;
}

}  // namespace kr4v::tool
