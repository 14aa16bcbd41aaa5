#pragma once
// From the options to the driver's request and the image the front end
// will get: the window in 1/300 inch, the driver's resolutions and mode,
// and the SANE parameters, worked out before anything reaches the scanner
// so sane_get_parameters is exact before sane_start.

#include <kr4vspi/kr4vspi.h>

#include <cstdint>
#include <vector>

#include "sane/row_converter.h"
#include "sane/scan_settings.h"

namespace kr4v::sane {

// The areas the scanner covers, in 1/300 inch and in mm.
inline constexpr uint16_t kGlassWidthUnits = 2550;     // 8.5 in
inline constexpr uint16_t kGlassHeightUnits = 3510;    // 11.7 in
inline constexpr uint16_t kAdapterWidthUnits = 600;    // the film frame, 2 in
inline constexpr uint16_t kAdapterHeightUnits = 900;   // 3 in
inline constexpr double kMmPerUnit = 25.4 / 300;

// The resolutions the scanner offers (dpi). 1200 is scanned at 600 across
// and widened to square pixels here.
inline constexpr int kResolutions[] = {50, 75, 150, 300, 600, 1200};
inline constexpr int kPreviewResolution = 75;
// The driver scans at most this resolution across.
inline constexpr int kMaxAcrossDpi = 600;

struct ScanPlan {
    ScanParameters request{};  // the SetParameters record, gamma pointer unset
    uint32_t xDpi = 0;         // the driver's resolutions
    uint32_t yDpi = 0;
    uint32_t driverPixels = 0;  // image pixels of a driver row (before line art padding)
    bool widen = false;         // the driver scans across at half the resolution
    PixelKind kind = PixelKind::color;
    int depth = 8;
    SANE_Parameters parameters{};

    bool empty() const { return parameters.pixels_per_line <= 0 || parameters.lines <= 0; }
};

ScanPlan planScan(const ScanSettings& settings);

// The driver's gamma table for these settings (three sections, red, green,
// blue), or an empty table for the driver's default.
std::vector<uint16_t> gammaTableFor(const ScanSettings& settings, const ScanPlan& plan);

// mm of the option to 1/300 inch, rounded.
uint16_t unitsFromMm(SANE_Fixed mm);

}  // namespace kr4v::sane
