#pragma once
// Shading for 16-bit scans: white and dark reference lines with 16-bit
// samples become one white and one black reference per colour and pixel
// position, from which the 16-bit row converters correct each sample.

#include <cstdint>

#include "calibration/line_capture.h"
#include "imaging/shading8.h"

namespace kr4v {

// Entries of each reference array (StartScan allocates them).
inline constexpr uint32_t kReferenceEntries = 20'480;

struct ReferenceArrays {
    uint16_t* whiteRed = nullptr;
    uint16_t* blackRed = nullptr;
    uint16_t* whiteGreen = nullptr;
    uint16_t* blackGreen = nullptr;
    uint16_t* whiteBlue = nullptr;
    uint16_t* blackBlue = nullptr;
};

// The references of a scan without shading correction: white 65535 and
// black 0 in every entry, which pass the samples through unchanged.
void fillPassThroughReferences(const ReferenceArrays& refs);

// Captures the references through `port` and, with a dark capture under the
// flatbed and RAWDATA 0 (switches from `fields`, verdict into its
// captureOk), computes them for positions 0 .. P-1; otherwise every entry
// becomes pass-through. `channelLayout` and `sampleBits` are StartScan's;
// the captures are always three-colour 16-bit. Returns the final capture
// verdict; a short capture (0) leaves the arrays unwritten.
int32_t acquireShading16(CommandPort& port, CalibrationFields& fields,
                         const ShadingRequest& request, uint16_t channelLayout,
                         uint16_t sampleBits, const ReferenceArrays& refs);

// The 16-bit form of captureLines: reads through a read ring of its own. Buffers
// hold 16-bit little-endian samples; `bufferBytes` is their capacity in
// bytes, and line l of a colour lands at l * 2 * pixelsPerLine samples.
int32_t captureLines16(CommandPort& port, const CaptureRequest& request, uint16_t channelLayout,
                       CaptureShape& shape);

// White reference of one position: trimmed mean of sorted samples 35 %..65 %.
uint16_t whiteReference(const uint16_t* first, uint32_t strideSamples, uint16_t lines);
// Black reference of one position: trimmed mean of sorted samples 25 %..50 %.
uint16_t blackReference(const uint16_t* first, uint32_t strideSamples, uint16_t lines);

}  // namespace kr4v
