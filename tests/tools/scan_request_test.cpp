// From options to the driver's records and back to the image's shape.

#include <gtest/gtest.h>

#include "scan_request.h"

namespace kr4v::tool {
namespace {

// Checks the glue between the tool's options and the driver: scanModeFor picks a scan mode from
// colour mode and depth, and makeScanParameters fills the driver's parameter record from the
// options, window and gamma table. imageSpecFor then turns the driver's parameter report back into
// the image's width, height, pixel kind, sample bits and dpi. checkScanOptions refuses
// combinations before any record is built, explaining why in its error string.
struct ModeCase {
    ColourMode mode;
    int depth;
    uint16_t scanMode;
    uint32_t rowBytes;  // for 64 pixels
    PixelKind kind;
    int bits;
};

TEST(ScanRequest, EachModeAndDepthMapsToItsScanModeAndImageShape) {
    const ModeCase cases[] = {
        {ColourMode::lineArt, 8, scanModeLineArt, 8, PixelKind::lineArt, 1},
        {ColourMode::gray, 8, scanModeGray8, 64, PixelKind::gray, 8},
        {ColourMode::gray, 16, scanModeGray16, 128, PixelKind::gray, 16},
        {ColourMode::color, 8, scanModeColor24, 192, PixelKind::color, 8},
        {ColourMode::color, 16, scanModeColor48, 384, PixelKind::color, 16},
    };
    // Each case expects width 64 from rowBytes alone, for example 384 bytes / 6 bytes per 48-bit
    // colour pixel = 64, and 8 bytes × 8 line-art pixels per byte = 64.
    for (const ModeCase& c : cases) {
        EXPECT_EQ(scanModeFor(c.mode, c.depth), c.scanMode);
        ParameterReport report{};
        report.xResolution = 600;
        report.yResolution = 1200;
        report.rowBytes = c.rowBytes;
        report.outputLines = 77;
        // Line art passes depth 8 yet expects 1 bit per sample, so the depth is not used in that
        // mode.
        const ImageSpec imageSpec = imageSpecFor(c.mode, c.depth, report);
        EXPECT_EQ(imageSpec.width, 64u) << c.scanMode;
        EXPECT_EQ(imageSpec.height, 77u);
        EXPECT_EQ(imageSpec.kind, c.kind);
        EXPECT_EQ(imageSpec.bitsPerSample, c.bits);
        EXPECT_EQ(imageSpec.rowBytes(), c.rowBytes);
        EXPECT_DOUBLE_EQ(imageSpec.xDpi, 600);
        EXPECT_DOUBLE_EQ(imageSpec.yDpi, 1200);
    }
}

TEST(ScanRequest, ParametersCarryWindowSourceThresholdAndGamma) {
    ScanOptions options;
    options.mode = ColourMode::lineArt;
    options.threshold = 77;
    options.transparency = true;
    options.resolution = 150;
    const uint16_t table[1] = {};
    // The window braces fill left, top, right and bottom in that order.
    ScanParameters record = makeScanParameters(options, {1, 2, 3, 4}, table);
    EXPECT_EQ(record.left, 1);
    EXPECT_EQ(record.top, 2);
    EXPECT_EQ(record.right, 3);
    EXPECT_EQ(record.bottom, 4);
    EXPECT_EQ(record.resolution, 150);
    EXPECT_EQ(record.lineArtThreshold, 77);
    // Transparency sets light source 1; without it the source is 0.
    EXPECT_EQ(record.lightSource, 1);
    // Copied out first: the record is byte-packed, its pointer unaligned.
    const uint16_t* gamma = record.gammaTable;
    EXPECT_EQ(gamma, nullptr) << "line art takes no gamma";
    options.mode = ColourMode::gray;
    options.transparency = false;
    // Grey takes the supplied table pointer itself, not a copy.
    record = makeScanParameters(options, {}, table);
    gamma = record.gammaTable;
    EXPECT_EQ(gamma, table);
    EXPECT_EQ(record.lightSource, 0);
}

TEST(ScanRequest, CombinationsTheScannerCannotDoAreRefused) {
    ScanOptions lineArtDepth;
    lineArtDepth.mode = ColourMode::lineArt;
    lineArtDepth.depthGiven = true;
    ScanOptions lineArtGamma;
    lineArtGamma.mode = ColourMode::lineArt;
    lineArtGamma.gamma = 2.0;
    ScanOptions documentOnScanner;
    documentOnScanner.document = "chart";
    documentOnScanner.device = DeviceChoice::scanner;
    // Each refusal must also leave a non-empty reason in error.
    for (const ScanOptions& options : {lineArtDepth, lineArtGamma, documentOnScanner}) {
        std::string error;
        EXPECT_FALSE(checkScanOptions(options, error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // Default options must pass, and the error is printed if they do not.
    EXPECT_TRUE(checkScanOptions(ScanOptions{}, error)) << error;
}

}  // namespace
}  // namespace kr4v::tool
