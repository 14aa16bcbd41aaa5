/*
 * Turns a window given in 1/300 inch into device geometry. A mode table supplies per-mode traits,
 * and computeGeometry scales the window by the chosen resolution. plannedLinePixels asks the
 * window planner for the raw line length. geometryAcceptable combines these to check the request
 * against the 5120-pixel line limit.
 */
#include "interface/scan_geometry.h"

#include <array>

#include "commands/scan_window_planner.h"

namespace kr4v {

namespace {

struct ModeRow {
    uint16_t scanMode;
    ModeTraits traits;
};

constexpr std::array<ModeRow, 5> kModes{{
    {scanModeLineArt, {2, 8, 0, 1}},
    {scanModeGray8, {2, 8, 0, 8}},
    {scanModeColor24, {4, 8, 0, 24}},
    {scanModeGray16, {2, 16, 1, 16}},
    {scanModeColor48, {4, 16, 1, 48}},
}};

// Example: roundUp(851, 2) is 852.
constexpr int32_t roundUp(int32_t value, int32_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// Keeps the low 16 bits, so a value above 65535 wraps.
uint16_t low16(int32_t value) { return static_cast<uint16_t>(value); }

}  // namespace

const ModeTraits* modeTraits(uint16_t scanMode) {
    for (const ModeRow& row : kModes) {
        if (row.scanMode == scanMode) return &row.traits;
    }
    return nullptr;
}

ScanGeometry computeGeometry(const ScanParameters& record, const ResolutionChoice& choice) {
    ScanGeometry g;
    // mode1200 scans 600 dpi across and 1200 down on a 1200 vertical base; otherwise both axes use
    // the rounded resolution on a 600 base.
    if (choice.mode1200) {
        g.xResolution = 600;
        g.yResolution = 1200;
        g.verticalBaseDpi = 1200;
    } else {
        g.xResolution = g.yResolution = choice.resolution;
        g.verticalBaseDpi = 600;
    }
    const int32_t left = record.left, top = record.top;
    const int32_t width = int32_t{record.right} - left;
    const int32_t height = int32_t{record.bottom} - top;
    // Example at 300 dpi: left 100 and top 50 give originX600 200 and originY 100. A width of 850
    // gives 850 output pixels and windowWidth600 1700.
    g.originX600 = low16(left * 600 / 300);
    g.originY = low16(top * g.verticalBaseDpi / 300);
    g.outputPixels = low16(width * g.xResolution / 300);
    g.outputLines = low16(height * g.yResolution / 300);
    g.windowWidth600 = low16(width * 2);
    // Example: a height of 1100 on the 600 base gives 2201.
    g.windowHeight = low16(height * (g.verticalBaseDpi / 300) + 1);
    // The even raw width turns 851 output pixels into 852.
    g.rawLinePixels = low16(roundUp(g.outputPixels, 2));
    g.rawLineCount = low16(int32_t{g.outputLines} + 1);
    // Line art rounds both widths up to multiples of 8, then rederives the raw width. Example: 850
    // output pixels become 856.
    if (record.scanMode == scanModeLineArt) {
        g.windowWidth600 = low16(roundUp(g.windowWidth600, 8));
        g.outputPixels = low16(roundUp(g.outputPixels, 8));
        g.rawLinePixels = low16(roundUp(g.outputPixels, 2));
    }
    if (const ModeTraits* traits = modeTraits(record.scanMode)) {
        // Example: 856 line-art pixels give 107 bytes, and 850 colour-24 pixels give 2550. An
        // unknown mode leaves rowBytes at 0.
        g.rowBytes = uint32_t{g.outputPixels} * traits->bytesPerPixelTimes8 / 8;
    }
    return g;
}

uint16_t plannedLinePixels(const ScanGeometry& g, uint16_t channelLayout) {
    uint16_t sensorPixels = 0, linesToMove = 0, linePixels = 0, lines = 0;
    // Only linePixels is used from the planner's outputs, and a planner return other than 1 gives
    // 0.
    if (planScanWindow(kScanArrangement | kSkipLineOrder, 0, channelLayout, kHorizontalBaseDpi, g.verticalBaseDpi,
                       g.xResolution, g.yResolution, g.windowWidth600, g.windowHeight, &sensorPixels,
                       &linesToMove, &linePixels, &lines, nullptr) != 1)
        return 0;
    return linePixels;
}

// The planner is consulted only for the three-plane colour layout; other layouts are checked
// against the computed widths alone.
bool geometryAcceptable(const ScanParameters& record, const ScanGeometry& geometry) {
    const ModeTraits* traits = modeTraits(record.scanMode);
    if (traits == nullptr || record.right <= record.left || record.bottom <= record.top ||
        geometry.outputPixels > kMaxLinePixels || geometry.rawLinePixels > kMaxLinePixels)
        return false;
    // A colour line goes into one slot of its colour ring whole.
    return traits->channelLayout != kThreePlanes ||
           plannedLinePixels(geometry, traits->channelLayout) <= kMaxLinePixels;
}

}  // namespace kr4v
