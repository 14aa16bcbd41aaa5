#pragma once
// What the front end has set through the options: the values of one
// handle, in the options' own units.

#include <array>
#include <vector>

#include "sane/row_converter.h"
#include "sane/sane_api.h"

namespace kr4v::sane {

// Entries of each gamma vector; values 0-65535, output level per input
// level spread evenly over the sensor's range.
inline constexpr int kGammaEntries = 4096;
inline constexpr int kGammaMax = 65535;

enum GammaChannel { kGammaGray = 0, kGammaRed = 1, kGammaGreen = 2, kGammaBlue = 3 };

struct ScanSettings {
    PixelKind mode = PixelKind::color;
    int depth = 8;  // of grey and colour; line art is 1
    int resolution = 300;
    bool transparency = false;
    bool preview = false;
    // The scan area, mm from the origin of the glass or the adapter area.
    SANE_Fixed tlX = 0;
    SANE_Fixed tlY = 0;
    SANE_Fixed brX = 0;
    SANE_Fixed brY = 0;
    SANE_Fixed threshold = SANE_FIX(50);  // percent
    bool customGamma = false;
    std::array<std::vector<SANE_Word>, 4> gamma;  // GammaChannel order
};

}  // namespace kr4v::sane
