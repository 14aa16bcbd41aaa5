#pragma once
// Shading for 8-bit scans: white (and dark) reference lines captured at the
// calibration position become, per colour and pixel position, a 256-entry
// map from raw sample to corrected sample, so that the row converters correct
// a sample with one lookup.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "calibration/afe_values.h"
#include "calibration/calibration_fields.h"
#include "calibration/line_capture.h"
#include "commands/command_port.h"
#include "imaging/pixel_maps.h"

namespace kr4v {

// The capture arguments StartScan gives both shading paths: everything the
// captures send.
struct ShadingRequest {
    uint16_t startLine = 0;
    uint16_t lineCount = 40;  // 40, or 50 under the transparency adapter
    uint16_t mode = 1;
    AfeValues afe{};
    ExposureValues exposure{};
    uint16_t resolutionX = 600;
    uint16_t resolutionY = 600;
    uint16_t startPixel = 0;
    uint16_t pixelCount = 0;
    uint8_t transparency = 0;
};

// One capture block per colour (red, green, blue).
using ColourBlocks = std::array<std::unique_ptr<uint8_t[]>, 3>;

// The capture both shading paths make at the calibration position into
// their blocks of `blockBytes`; the option bits are left for each path.
CaptureRequest shadingCapture(const ShadingRequest& request, const ColourBlocks& blocks,
                              uint32_t blockBytes, bool dark);

// Captures the references through `port` and rebuilds the maps of positions
// 0 .. P-1 (P samples per captured line). The shading switches come from
// `fields`, and the verdict goes to its captureOk. Returns the final capture
// verdict: 0 when a capture came back short, the maps then untouched.
int32_t acquireShading8(CommandPort& port, CalibrationFields& fields, const ShadingRequest& request,
                        PixelMapSet& mapsRed, PixelMapSet& mapsGreen, PixelMapSet& mapsBlue);

// Gives positions 0 .. whiteLevels.size()-1 the black-shaded map of their
// white level against the colour's black level (positions with the same
// level share one map when the set has a bank).
void assignBlackShadedMaps(PixelMapSet& maps, std::span<const uint8_t> whiteLevels,
                           uint32_t black);
// The same with factor maps.
void assignFactorMaps(PixelMapSet& maps, std::span<const uint8_t> whiteLevels, uint16_t factor);

// Map of one position with a dark reference: the colour's black level maps
// to 3 and the position's white level to 255; identity when white <= black.
void buildBlackShadedMap(uint8_t* map, uint32_t white, uint32_t black);
// Map of one position without a dark reference: black 0, white scaled by
// factor/100 maps to 255. A white level below 120 is taken as 255.
void buildFactorMap(uint8_t* map, uint32_t white, uint16_t factor);

}  // namespace kr4v
