/*
 * Turns one handle's option values into a ScanPlan before anything reaches the scanner. The plan
 * holds the driver's SetParameters record in 1/300 inch, the resolutions the driver will scan at,
 * and the SANE parameters the front end will receive. planScan clamps and orders the window
 * corners, picks the driver mode from kind and depth, and sizes rows with the row_width helpers.
 * gammaTableFor then uses the plan's kind and depth to choose the size of each table section and
 * which gamma vectors fill it.
 */
#include "sane/scan_plan.h"

#include <algorithm>
#include <cmath>

#include "row_width.h"

namespace kr4v::sane {

namespace {

constexpr uint8_t kReflective = 0;
constexpr uint8_t kTransparencyAdapter = 1;
constexpr int kSections = 3;

// Line art ignores depth. Grey and colour take the 16-bit mode only for depth 16, and any other
// depth gives the 8-bit mode.
uint16_t driverMode(PixelKind kind, int depth) {
    switch (kind) {
        case PixelKind::lineArt: return scanModeLineArt;
        case PixelKind::gray: return depth == 16 ? scanModeGray16 : scanModeGray8;
        case PixelKind::color: return depth == 16 ? scanModeColor48 : scanModeColor24;
    }
    // Reached only for a PixelKind value outside the three cases.
    return scanModeColor24;
}

// The percent of the option to the driver's 8-bit threshold.
uint16_t thresholdLevel(SANE_Fixed percent) {
    // Values outside 0..100 are clamped first. For example, 50 % gives 50 * 255 / 100 = 127.5,
    // which rounds to 128.
    return static_cast<uint16_t>(std::lround(std::clamp(SANE_UNFIX(percent), 0.0, 100.0) * 255 / 100));
}

// One section of the driver's table from a 4096-entry vector of 0-65535.
void fillSection(const std::vector<SANE_Word>& vector, int depth, uint16_t* section) {
    if (depth == 8) {
        for (int i = 0; i < kGammaEntries; ++i) {
            // Rescales 0..65535 to 0..255, rounding to nearest by adding kGammaMax/2 before the
            // integer division. For example, 32768 gives (8355840 + 32767) / 65535 = 128. The
            // int64_t keeps the product from overflowing.
            section[i] = static_cast<uint16_t>((int64_t{vector[static_cast<size_t>(i)]} * 255 + kGammaMax / 2) / kGammaMax);
        }
        return;
    }
    // 16-bit samples index a table of 65536 entries: straight lines between
    // the vector's points.
    constexpr int kEntries16 = 65536;
    for (int i = 0; i < kEntries16; ++i) {
        // Spreads entries 0..65535 over vector positions 0..4095. For example, i = 32768 lands at
        // about 2047.53, between points 2047 and 2048.
        const double position = static_cast<double>(i) * (kGammaEntries - 1) / (kEntries16 - 1);
        // Capped at 4094 so that below + 1 stays a valid index. At the last entry the position is
        // exactly 4095, so the fraction becomes 1 and the value is the last point.
        const int below = std::min(static_cast<int>(position), kGammaEntries - 2);
        const double fraction = position - below;
        const double value = vector[static_cast<size_t>(below)] * (1 - fraction) +
                             vector[static_cast<size_t>(below + 1)] * fraction;
        // The clamp keeps the interpolated value within the uint16_t range before rounding.
        section[i] = static_cast<uint16_t>(std::lround(std::clamp(value, 0.0, double{kGammaMax})));
    }
}

}  // namespace

uint16_t unitsFromMm(SANE_Fixed mm) {
    // Negative millimetres count as 0. For example, 215.9 mm / (25.4 / 300) = 2550 units.
    return static_cast<uint16_t>(std::lround(std::max(0.0, SANE_UNFIX(mm)) / kMmPerUnit));
}

ScanPlan planScan(const ScanSettings& settings) {
    ScanPlan plan;
    plan.kind = settings.mode;
    // Line art is always 1 bit and a preview is always 8 bits. Otherwise the option's depth is
    // used.
    plan.depth = settings.mode == PixelKind::lineArt ? 1 : (settings.preview ? 8 : settings.depth);
    // A preview scans at no more than 75 dpi. A lower requested resolution is kept.
    const int resolution = settings.preview ? std::min(settings.resolution, kPreviewResolution) : settings.resolution;
    // The adapter area is smaller than the glass, so the corners are clamped to whichever area the
    // light source uses.
    const uint16_t widthLimit = settings.transparency ? kAdapterWidthUnits : kGlassWidthUnits;
    const uint16_t heightLimit = settings.transparency ? kAdapterHeightUnits : kGlassHeightUnits;
    // Corners given the wrong way round still mean the same rectangle.
    const uint16_t x0 = std::min(unitsFromMm(settings.tlX), widthLimit);
    const uint16_t x1 = std::min(unitsFromMm(settings.brX), widthLimit);
    const uint16_t y0 = std::min(unitsFromMm(settings.tlY), heightLimit);
    const uint16_t y1 = std::min(unitsFromMm(settings.brY), heightLimit);

    ScanParameters& r = plan.request;
    // min and max restore the order of corners swapped by the user, after each has been clamped to
    // the area.
    r.left = std::min(x0, x1);
    r.right = std::max(x0, x1);
    r.top = std::min(y0, y1);
    r.bottom = std::max(y0, y1);
    r.resolution = static_cast<uint16_t>(resolution);
    r.scanMode = driverMode(plan.kind, plan.depth);
    r.lineArtThreshold = thresholdLevel(settings.threshold);
    r.lightSource = settings.transparency ? kTransparencyAdapter : kReflective;

    plan.yDpi = static_cast<uint32_t>(resolution);
    // Above 600 dpi the driver scans across at 600 while the rows keep the full resolution. For
    // example, 1200 dpi gives xDpi 600 and yDpi 1200.
    plan.xDpi = static_cast<uint32_t>(std::min(resolution, kMaxAcrossDpi));
    const uint32_t width = uint32_t{r.right} - r.left;
    const uint32_t height = uint32_t{r.bottom} - r.top;
    // The width in 1/300 inch becomes a count of driver pixels at the across resolution.
    plan.driverPixels = image::windowPixels(width, plan.xDpi);
    // Square pixels: rows scanned at half the resolution across are doubled.
    plan.widen = plan.yDpi > plan.xDpi;
    // A widened row has twice the driver's pixels. At 1200 dpi a driver row of N pixels becomes 2N
    // output pixels.
    const uint32_t outPixels = plan.widen ? 2 * plan.driverPixels : plan.driverPixels;
    const uint32_t lines = image::windowPixels(height, plan.yDpi);

    SANE_Parameters& p = plan.parameters;
    p.format = plan.kind == PixelKind::color ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
    p.last_frame = SANE_TRUE;
    p.pixels_per_line = static_cast<SANE_Int>(outPixels);
    p.lines = static_cast<SANE_Int>(lines);
    p.depth = plan.depth;
    // Bytes per line come from the output pixels, the channel count and the depth, so 1-bit line
    // art is packed.
    p.bytes_per_line = static_cast<SANE_Int>(image::packedRowBytes(outPixels, channelsOf(plan.kind), plan.depth));
    return plan;
}

std::vector<uint16_t> gammaTableFor(const ScanSettings& settings, const ScanPlan& plan) {
    // An empty table leaves the driver on its own default. Line art never gets a gamma table.
    if (!settings.customGamma || plan.kind == PixelKind::lineArt) return {};
    // 16-bit sections cover every 16-bit sample value, while 8-bit sections use the vector's 4096
    // entries directly.
    const size_t entries = plan.depth == 16 ? 65536 : kGammaEntries;
    std::vector<uint16_t> table(entries * kSections);
    for (int section = 0; section < kSections; ++section) {
        const std::vector<SANE_Word>& vector =
            plan.kind == PixelKind::gray ? settings.gamma[kGammaGray] : settings.gamma[kGammaRed + section];
        fillSection(vector, plan.depth, table.data() + entries * static_cast<size_t>(section));
    }
    return table;
}

}  // namespace kr4v::sane
