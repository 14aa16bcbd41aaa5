#pragma once
// What the options ask of the driver, and the image the driver's answer
// describes.

#include <kr4vspi/kr4vspi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image_spec.h"
#include "row_shaper.h"
#include "scan_options.h"

namespace kr4v::tool {

// The driver's ScanMode for a colour mode and depth (line art is 1-bit).
uint16_t scanModeFor(ColourMode mode, int depth);

// Samples per table entry the driver's gamma table holds for this request:
// 0 when the mode takes no gamma (line art).
int gammaSampleBits(ColourMode mode, int depth);

// Checks the option combinations the parser cannot see alone; false with
// `error` set for one the scanner cannot do.
bool checkScanOptions(const ScanOptions& options, std::string& error);

// The SetParameters record. `gammaTable` is null for the driver's default
// table; it must outlive the scan.
ScanParameters makeScanParameters(const ScanOptions& options, const Window300& window,
                                  const uint16_t* gammaTable);

// The image GetParameters describes for this mode, as wide as its rows'
// bytes hold.
ImageSpec imageSpecFor(ColourMode mode, int depth, const ParameterReport& report);

// The colour mode the scanner runs for the options: colour when the grey
// is made from a colour scan.
ColourMode scannedMode(const ScanOptions& options);

// How the driver's rows for `window` become the file's rows: the width
// asked for, grey from colour, square pixels at 1200 dpi.
RowShape rowShapeFor(const ScanOptions& options, const Window300& window, const ParameterReport& report);

}  // namespace kr4v::tool
