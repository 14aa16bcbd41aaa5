/*
 * Converts a millimetre scan area into the driver's 1/300-inch window. It rejects empty or
 * negative areas and areas reaching past the glass beyond the tolerance, then rounds each edge and
 * clamps it to the glass.
 */
#include "scan_area.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kr4v::tool {

namespace {

constexpr double kUnitsPerMm = 300.0 / 25.4;
// The default whole-glass area is given in whole millimetres and may reach
// up to half a millimetre past the true edge.
constexpr double kEdgeToleranceMm = 0.5;

// Rounds to the nearest unit: 10 mm is 118.11 units, so 118.
long toUnits(double mm) { return std::lround(mm * kUnitsPerMm); }

std::string tooLarge(const char* what, double mm, double limit) {
    char text[160];
    std::snprintf(text, sizeof text, "scan area reaches %.1f mm %s, past the glass (%.0f mm)", mm,
                  what, limit);
    return text;
}

}  // namespace

bool windowFromArea(const AreaMm& area, Window300& window, std::string& error) {
    if (area.left < 0 || area.top < 0 || area.width <= 0 || area.height <= 0) {
        error = "scan area must have a positive width and height inside the glass";
        return false;
    }
    const double right = area.left + area.width;
    const double bottom = area.top + area.height;
    if (right > kGlassWidthMm + kEdgeToleranceMm) {
        error = tooLarge("across", right, kGlassWidthMm);
        return false;
    }
    if (bottom > kGlassHeightMm + kEdgeToleranceMm) {
        error = tooLarge("down", bottom, kGlassHeightMm);
        return false;
    }
    // Clamping absorbs the tolerated overshoot: the default 216 mm width rounds to 2551 units and
    // becomes 2550.
    const long left = std::min<long>(toUnits(area.left), kGlassWidthUnits);
    const long top = std::min<long>(toUnits(area.top), kGlassHeightUnits);
    const long rightUnits = std::min<long>(toUnits(right), kGlassWidthUnits);
    const long bottomUnits = std::min<long>(toUnits(bottom), kGlassHeightUnits);
    // A sliver can round both edges to the same unit, and an area starting at the far edge clamps
    // right onto it.
    if (rightUnits <= left || bottomUnits <= top) {
        error = "scan area is smaller than one pixel";
        return false;
    }
    window = {static_cast<uint16_t>(left), static_cast<uint16_t>(top),
              static_cast<uint16_t>(rightUnits), static_cast<uint16_t>(bottomUnits)};
    return true;
}

}  // namespace kr4v::tool
