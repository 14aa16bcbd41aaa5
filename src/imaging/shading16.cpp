/*
 * Turns 16-bit calibration captures into per-position white and black references. acquireShading16
 * checks the line count and captures a white set through captureLines16. When shading under the
 * flatbed with black shading on, it also captures a dark set. captureLines16 plans the capture,
 * sends a 16-bit scan window, starts it, reads the plane lines through its own read ring and sends
 * a stop block. With RAWDATA 0 and a dark set, trimmed means give the references; otherwise every
 * entry is pass-through.
 */
#include "imaging/shading16.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "calibration/capture_program.h"
#include "calibration/trimmed_means.h"
#include "commands/scan_window_planner.h"
#include "commands/scan_window_request.h"
#include "commands/stop_block.h"
#include "transport/read_ring.h"

namespace kr4v {

namespace {

// One capture block per colour and kind: 512,000 16-bit samples.
constexpr uint32_t kShading16BlockBytes = 1'024'000;
// The ring of a 16-bit capture: one buffer of 30,720-byte chunks.
constexpr uint32_t kCaptureChunkBytes = 30'720;
constexpr uint32_t kCaptureRingBuffers = 1;

// These are windows in percent of the sorted samples at one position: the white window is centred,
// while the black window is taken from the lower half.
constexpr uint32_t kWhiteLow = 35, kWhiteHigh = 65;
constexpr uint32_t kBlackLow = 25, kBlackHigh = 50;

// With these values correctSample16 returns every sample unchanged.
constexpr uint16_t kPassThroughWhite = 65535;
constexpr uint16_t kPassThroughBlack = 0;

constexpr uint16_t kSensorBaseDpi = 600;

// The scan form of the scan-window request, with the calibration values
// but 16-bit samples.
void sendCaptureWindow16(CommandPort& port, const CaptureRequest& r, const CapturePlan& plan) {
    // The window keeps the calibration values but asks for 16-bit, wide samples.
    ScanWindowArgs args = captureWindowArgs(r, plan);
    args.sampleBits = 16;
    args.wideSamples = 1;
    args.unusedWord = 600;
    args.yBase = kSensorBaseDpi;
    setScanWindow(port, args);
}

// Reads every plane line of 2P bytes into its colour's buffer at sample
// offset line * 2P. False at the first read that did not deliver.
bool readPlaneLines16(ReadRing& ring, platform::Handle device, const CaptureRequest& r,
                      const CapturePlan& plan) {
    // For example, with P = 1000 a line is 2000 bytes. It is stored every 4000 bytes, so line
    // index 3 of a colour starts at byte 12,000.
    const uint32_t lineBytes = 2u * plan.shape.pixelsPerLine;
    const uint32_t lineSpacing = 2u * lineBytes;  // two line lengths per line
    std::vector<uint8_t> line(lineBytes);
    // The stream delivers one line of each colour per captured line.
    const uint32_t reads = uint32_t{plan.shape.linesPerColour} * 3u;
    for (uint32_t k = 0; k < reads; ++k) {
        uint32_t delivered = 0;
        // A read that needs no fetch has already got its bytes: default 1.
        const int32_t ok = readFromRing(ring, device, line.data(), lineBytes, &delivered,
                                        kSampleFormatBytes, 1);
        // An error or a short read ends the capture at once, and the caller reports 0.
        if (ok != 1 || delivered != lineBytes) return false;
        const uint16_t entry = plan.lineTable[k];
        // The colour code sits in bits 15-14 and the line index in bits 13-0; for example, 0x4005
        // is colour code 1, index 5.
        const uint32_t index = entry & 0x3FFFu;
        uint8_t* destination = bufferForColour(r, static_cast<uint16_t>(entry >> 14));
        // A line with no buffer, or one past the buffer's end, is still read so that the stream
        // stays in step, and then dropped.
        if (destination && uint64_t{index} * lineSpacing + lineBytes <= r.bufferBytes)
            std::memcpy(destination + index * lineSpacing, line.data(), lineBytes);
    }
    return true;
}

bool fitsBuffers16(const CaptureRequest& r, const CaptureShape& shape) {
    // The first condition makes every line fit at its 4P-byte spacing. The second makes one line
    // fit in a single ring chunk, so P can be at most 15,360.
    return uint64_t{shape.linesPerColour} * 4u * shape.pixelsPerLine <= r.bufferBytes &&
           2u * uint32_t{shape.pixelsPerLine} <= kCaptureChunkBytes;
}

struct ShadingBlocks16 {
    std::array<std::unique_ptr<uint8_t[]>, 3> white;  // red, green, blue
    std::array<std::unique_ptr<uint8_t[]>, 3> dark;
    ShadingBlocks16() {
        // make_unique zero-fills each of the six 1,024,000-byte blocks.
        for (auto& b : white) b = std::make_unique<uint8_t[]>(kShading16BlockBytes);
        for (auto& b : dark) b = std::make_unique<uint8_t[]>(kShading16BlockBytes);
    }
};

bool capture16(CommandPort& port, CalibrationFields& fields, const ShadingRequest& r,
               ColourBlocks& blocks, bool dark, uint16_t channelLayout, CaptureShape& shape) {
    // White captures set option bits 1,1,0 and dark captures 1,1,1. The verdict is kept in
    // fields.captureOk.
    CaptureRequest c = shadingCapture(r, blocks, kShading16BlockBytes, dark);
    c.optionBit0 = 1;
    c.optionBit1 = 1;
    c.optionBit2 = dark ? 1 : 0;
    fields.captureOk = captureLines16(port, c, channelLayout, shape);
    return fields.captureOk == 1;
}

void computeReferences(const uint8_t* white, const uint8_t* dark, const CaptureShape& shape,
                       uint16_t* whiteRef, uint16_t* blackRef) {
    // Positions are capped at the reference size. spacing counts 16-bit samples per stored line,
    // and sampleOf turns (line, position) into a byte offset; for example, P = 1000, l = 2, m = 10
    // gives 2 × (10 + 4000) = 8020.
    const uint32_t positions = std::min<uint32_t>(shape.pixelsPerLine, kReferenceEntries);
    const uint32_t spacing = 2u * shape.pixelsPerLine;
    const uint16_t lines = std::min<uint16_t>(shape.linesPerColour, kMaxShadingLines);
    const auto sampleOf = [spacing](const uint8_t* block) {
        return [block, spacing](uint32_t l, uint32_t m) {
            const uint8_t* at = block + 2u * (m + l * spacing);
            return static_cast<uint16_t>(at[0] | (at[1] << 8));
        };
    };
    trimmedMeansOfPositions<uint16_t>(lines, positions, kWhiteLow, kWhiteHigh, sampleOf(white), whiteRef);
    trimmedMeansOfPositions<uint16_t>(lines, positions, kBlackLow, kBlackHigh, sampleOf(dark), blackRef);
    // Positions no capture covered pass their samples through.
    std::fill(whiteRef + positions, whiteRef + kReferenceEntries, kPassThroughWhite);
    std::fill(blackRef + positions, blackRef + kReferenceEntries, kPassThroughBlack);
}

}  // namespace

uint16_t whiteReference(const uint16_t* first, uint32_t strideSamples, uint16_t lines) {
    return static_cast<uint16_t>(trimmedMean(first, strideSamples, lines, kWhiteLow, kWhiteHigh));
}

uint16_t blackReference(const uint16_t* first, uint32_t strideSamples, uint16_t lines) {
    return static_cast<uint16_t>(trimmedMean(first, strideSamples, lines, kBlackLow, kBlackHigh));
}

void fillPassThroughReferences(const ReferenceArrays& refs) {
    for (uint16_t* white : {refs.whiteRed, refs.whiteGreen, refs.whiteBlue})
        if (white) std::fill(white, white + kReferenceEntries, kPassThroughWhite);
    for (uint16_t* black : {refs.blackRed, refs.blackGreen, refs.blackBlue})
        if (black) std::fill(black, black + kReferenceEntries, kPassThroughBlack);
}

int32_t captureLines16(CommandPort& port, const CaptureRequest& request,
                       uint16_t /*channelLayout*/, CaptureShape& shape) {
    CapturePlan plan;
    const bool planned = planCapture(request, request.resolutionX, plan);
    // The shape is handed back even when planning or the fit check fails.
    shape = plan.shape;
    if (!planned || !fitsBuffers16(request, plan.shape)) return 0;
    sendCaptureWindow16(port, request, plan);
    if (!startCapture(port, request)) return 0;
    // The three colours at 2 bytes per sample give 6 bytes per pixel per line; for example, P =
    // 1000 and L = 50 give 300,000 bytes.
    const uint32_t streamBytes = uint32_t{plan.shape.pixelsPerLine} * plan.shape.linesPerColour * 6u;
    // The capture's own ring, closed on every way out.
    ReadRing ring;
    const bool opened = openReadRing(ring, streamBytes, kCaptureChunkBytes, kCaptureRingBuffers,
                                     kSampleFormatBytes, 0) == 1;
    // On a failed open or read, 0 is returned before the stop block is sent.
    if (!opened || !readPlaneLines16(ring, port.handle, request, plan)) return 0;
    sendStopBlock(port.handle);
    return 1;
}

int32_t acquireShading16(CommandPort& port, CalibrationFields& s, const ShadingRequest& request,
                         uint16_t channelLayout, uint16_t /*sampleBits*/,
                         const ReferenceArrays& refs) {
    // An out-of-range count marks the capture as failed without touching the device.
    if (request.lineCount == 0 || request.lineCount > kMaxShadingLines) {
        s.captureOk = 0;
        return 0;
    }
    ShadingBlocks16 blocks;
    CaptureShape shape;
    if (!capture16(port, s, request, blocks.white, false, channelLayout, shape)) return 0;
    // A dark capture is made only under the flatbed (transparency 0) with black shading switched
    // on.
    const bool darkReference = request.transparency == 0 && s.blackShading != 0;
    if (darkReference && !capture16(port, s, request, blocks.dark, true, channelLayout, shape))
        return 0;
    // Without a dark set, or with RAWDATA set, the arrays become pass-through, and the white
    // capture's verdict is returned.
    if (!darkReference || s.rawData != 0) {
        fillPassThroughReferences(refs);
        return s.captureOk;
    }
    const std::array<std::pair<uint16_t*, uint16_t*>, 3> colourRefs{
        {{refs.whiteRed, refs.blackRed}, {refs.whiteGreen, refs.blackGreen}, {refs.whiteBlue, refs.blackBlue}}};
    for (size_t c = 0; c < colourRefs.size(); ++c) {
        // A colour with a missing white or black array is skipped and keeps its earlier contents.
        if (colourRefs[c].first && colourRefs[c].second)
            computeReferences(blocks.white[c].get(), blocks.dark[c].get(), shape,
                              colourRefs[c].first, colourRefs[c].second);
    }
    return s.captureOk;
}

}  // namespace kr4v
