#pragma once
// The scan area: millimetres on the command line, 1/300 inch for the
// driver, never beyond the glass.

#include <cstdint>
#include <string>

namespace kr4v::tool {

// The glass is 8.5 x 11.7 inches; its edges in millimetres as the options
// default them (rounded to whole millimetres).
inline constexpr double kGlassWidthMm = 216.0;
inline constexpr double kGlassHeightMm = 297.0;
inline constexpr uint16_t kGlassWidthUnits = 2550;   // 1/300 inch
inline constexpr uint16_t kGlassHeightUnits = 3510;  // 1/300 inch

// -l, -t: top-left corner; -x, -y: width and height; all millimetres.
struct AreaMm {
    double left = 0;
    double top = 0;
    double width = kGlassWidthMm;
    double height = kGlassHeightMm;
};

// The transparency adapter's film frame, 2 x 3 inches, where an adapter
// scan without an area of its own looks: the origin of the transparency
// area.
inline constexpr AreaMm kFilmFrame{0.0, 0.0, 50.8, 76.2};

// The window of the driver's scan parameters, 1/300 inch from the origin.
struct Window300 {
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t right = 0;
    uint16_t bottom = 0;
};

// Converts `area`; false with `error` set when it is empty or reaches past
// the glass (a rounding hair beyond an edge is taken as the edge).
bool windowFromArea(const AreaMm& area, Window300& window, std::string& error);

}  // namespace kr4v::tool
