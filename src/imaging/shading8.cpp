#include "imaging/shading8.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <memory>
#include <vector>

#include "calibration/line_capture.h"
#include "calibration/trimmed_means.h"

namespace kr4v {

namespace {

// One capture block per colour and kind: 50 lines of 5120 samples.
constexpr uint32_t kShadingBlockBytes = 256'000;

// Trimmed-mean windows, in percent of the sorted samples.
constexpr uint32_t kBlackShadedLow = 35, kBlackShadedHigh = 65;
constexpr uint32_t kFactorLow = 20, kFactorHigh = 80;
// The corrected black level and the corrected white level.
constexpr float kBlackOut = 3.0f;
constexpr float kWhiteSpan = 252.0f;
// A white level this low is no reference (a dirty or missing strip).
constexpr uint32_t kWeakWhite = 120;

struct ShadingBlocks {
    std::array<std::unique_ptr<uint8_t[]>, 3> white;  // red, green, blue
    std::array<std::unique_ptr<uint8_t[]>, 3> dark;
    ShadingBlocks() {
        for (auto& b : white) b = std::make_unique<uint8_t[]>(kShadingBlockBytes);
        for (auto& b : dark) b = std::make_unique<uint8_t[]>(kShadingBlockBytes);
    }
};

uint8_t clampToByte(float f) {
    if (!(f > 0.0f)) return 0;  // also NaN
    if (f > 255.0f) return 255;
    return static_cast<uint8_t>(f);
}

bool capture(CommandPort& port, CalibrationFields& fields, const ShadingRequest& r,
             ColourBlocks& blocks, bool dark, CaptureShape& shape) {
    CaptureRequest c = shadingCapture(r, blocks, kShadingBlockBytes, dark);
    c.optionBit0 = dark ? 0 : 1;
    c.optionBit1 = dark ? 1 : (r.transparency == 1 ? 1 : 0);
    c.optionBit2 = dark ? 1 : 0;
    fields.captureOk = captureLines(port, c, shape);
    return fields.captureOk == 1;
}

// Line l of a block starts at l * stride (the capture's samples per line).
struct BlockShape {
    uint32_t stride;
    uint32_t positions;
    uint16_t lines;
    // Sample (line l, position m) of `block`.
    auto sampleOf(const uint8_t* block) const {
        return [block, stride = stride](uint32_t l, uint32_t m) { return block[size_t{l} * stride + m]; };
    }
};

// Black-shaded maps: the white level of each position (trimmed means of
// bytes, so 0 .. 255) and the colour's black level, the mean of the
// positions' dark levels.
void buildBlackShadedMaps(PixelMapSet& maps, const uint8_t* white, const uint8_t* dark,
                          const BlockShape& b) {
    const uint32_t positions = b.positions;
    std::vector<uint8_t> whiteLevels(positions), darkLevels(positions);
    trimmedMeansOfPositions<uint8_t>(b.lines, positions, kBlackShadedLow, kBlackShadedHigh,
                                     b.sampleOf(white), whiteLevels.data());
    trimmedMeansOfPositions<uint8_t>(b.lines, positions, kBlackShadedLow, kBlackShadedHigh,
                                     b.sampleOf(dark), darkLevels.data());
    uint64_t darkSum = 0;
    for (uint8_t level : darkLevels) darkSum += level;
    assignBlackShadedMaps(maps, whiteLevels, static_cast<uint32_t>(darkSum / positions));
}

void buildFactorMaps(PixelMapSet& maps, const uint8_t* white, const BlockShape& b,
                     uint16_t factor) {
    std::vector<uint8_t> whiteLevels(b.positions);
    trimmedMeansOfPositions<uint8_t>(b.lines, b.positions, kFactorLow, kFactorHigh, b.sampleOf(white),
                                     whiteLevels.data());
    assignFactorMaps(maps, whiteLevels, factor);
}

// Gives each position m the map of level levels[m], building the map of
// each level in use once: in the set's bank, or in a table from which it is
// copied to every position with that level when the set has no bank.
template <typename Build>
void assignLevelMaps(PixelMapSet& maps, std::span<const uint8_t> levels, Build build) {
    std::bitset<kLevelMaps> built;
    std::vector<uint8_t> table;
    if (!maps.bank) table.resize(size_t{kLevelMaps} * kMapBytes);
    const size_t positions = std::min<size_t>(levels.size(), kMapPixels);
    for (size_t m = 0; m < positions; ++m) {
        const uint32_t level = levels[m];
        uint8_t* map = maps.bank ? levelMap(maps, level) : table.data() + size_t{level} * kMapBytes;
        if (!built[level]) {
            build(map, level);
            built.set(level);
        }
        if (maps.bank)
            maps[m] = map;
        else if (maps[m])
            std::memcpy(maps[m], map, kMapBytes);
    }
}

}  // namespace

void assignBlackShadedMaps(PixelMapSet& maps, std::span<const uint8_t> whiteLevels,
                           uint32_t black) {
    assignLevelMaps(maps, whiteLevels,
                    [black](uint8_t* map, uint32_t white) { buildBlackShadedMap(map, white, black); });
}

void assignFactorMaps(PixelMapSet& maps, std::span<const uint8_t> whiteLevels, uint16_t factor) {
    assignLevelMaps(maps, whiteLevels,
                    [factor](uint8_t* map, uint32_t white) { buildFactorMap(map, white, factor); });
}

void buildBlackShadedMap(uint8_t* map, uint32_t white, uint32_t black) {
    if (white <= black) {
        for (int v = 0; v < 256; ++v) map[v] = static_cast<uint8_t>(v);
        return;
    }
    const float span = static_cast<float>(white - black);
    for (int v = 0; v < 256; ++v) {
        const float raw = static_cast<float>(v) - static_cast<float>(black);
        map[v] = clampToByte(raw * kWhiteSpan / span + kBlackOut);
    }
}

void buildFactorMap(uint8_t* map, uint32_t white, uint16_t factor) {
    if (white < kWeakWhite) white = 255;
    const float scale = static_cast<float>(factor) / 100.0f;
    const float full = static_cast<float>(white) * scale;
    for (int v = 0; v < 256; ++v) {
        // A factor of 0 would divide by zero: everything but black is full.
        const float f = full > 0.0f ? static_cast<float>(v) * 255.0f / full : (v == 0 ? 0.0f : 255.0f);
        map[v] = clampToByte(f);
    }
}

CaptureRequest shadingCapture(const ShadingRequest& request, const ColourBlocks& blocks,
                              uint32_t blockBytes, bool dark) {
    CaptureRequest c;
    c.startLine = request.startLine;
    c.lineCount = request.lineCount;
    c.bufferRed = blocks[0].get();
    c.bufferGreen = blocks[1].get();
    c.bufferBlue = blocks[2].get();
    c.bufferBytes = blockBytes;
    c.afe = request.afe;
    c.exposure = request.exposure;
    c.resolutionX = request.resolutionX;
    c.resolutionY = request.resolutionY;
    c.startPixel = request.startPixel;
    c.pixelCount = request.pixelCount;
    c.dark = dark ? 1 : 0;
    return c;
}

int32_t acquireShading8(CommandPort& port, CalibrationFields& s, const ShadingRequest& request,
                        PixelMapSet& mapsRed, PixelMapSet& mapsGreen, PixelMapSet& mapsBlue) {
    if (request.lineCount == 0 || request.lineCount > kMaxShadingLines) {
        s.captureOk = 0;
        return 0;
    }
    ShadingBlocks blocks;
    CaptureShape shape;
    if (!capture(port, s, request, blocks.white, false, shape)) return 0;
    const bool darkReference = request.transparency == 0 && s.blackShading != 0;
    if (darkReference && !capture(port, s, request, blocks.dark, true, shape)) return 0;
    if (s.rawData != 0) return s.captureOk;

    const BlockShape block{shape.pixelsPerLine,
                           std::min<uint32_t>(shape.pixelsPerLine, kMapPixels), shape.linesPerColour};
    std::array<PixelMapSet*, 3> maps{&mapsRed, &mapsGreen, &mapsBlue};
    for (size_t c = 0; c < maps.size(); ++c) {
        if (darkReference)
            buildBlackShadedMaps(*maps[c], blocks.white[c].get(), blocks.dark[c].get(), block);
        else
            buildFactorMaps(*maps[c], blocks.white[c].get(), block, s.shadingFactor);
    }
    return s.captureOk;
}

}  // namespace kr4v
