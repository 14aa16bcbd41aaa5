#include "commands/scan_window_planner.h"

#include <algorithm>
#include <array>
#include <vector>

#include "commands/line_order.h"

namespace kr4v {
namespace {

constexpr uint32_t kWidthQuantum = 4;
constexpr int32_t kNotSelected = -1;

using PlaneColours = std::array<uint8_t, 3>;

// Colour code of plane positions 0, 1, 2 by arrangement code; codes above 4
// all take the last row.
constexpr std::array<PlaneColours, 6> kArrangements{{
    {kRedLine, kGreenLine, kBlueLine},
    {kRedLine, kBlueLine, kGreenLine},
    {kGreenLine, kRedLine, kBlueLine},
    {kGreenLine, kBlueLine, kRedLine},
    {kBlueLine, kRedLine, kGreenLine},
    {kBlueLine, kGreenLine, kRedLine},
}};

constexpr uint32_t roundUp(uint32_t value, uint32_t quantum) {
    return (value + quantum - 1) / quantum * quantum;
}

bool resolutionFits(uint16_t resolution, uint16_t base) {
    return resolution >= 1 && resolution <= base;
}

// Pixels the DDA picks from `width` native pixels, the last one always
// counted, made even and rounded up to 64: the output pixels per line.
uint32_t outputPixelCount(uint32_t width, uint32_t base, uint32_t resolution) {
    uint32_t acc = base - resolution;
    uint32_t count = 0;
    for (uint32_t pixel = 0; pixel < width; ++pixel) {
        acc += resolution;
        if (acc >= base) {
            ++count;
            acc -= base;
        } else if (pixel + 1 == width) {
            ++count;
        }
    }
    count += count % 2;
    return roundUp(count, kOutputPixelQuantum);
}

// Native pixels the sensor must read until the DDA has picked `pixels`,
// the last pick forced. Stops counting once past 16 bits.
uint32_t sensorPixelCount(uint32_t pixels, uint32_t base, uint32_t resolution) {
    uint32_t acc = base - resolution;
    uint32_t selected = 0;
    uint32_t count = 0;
    while (selected < pixels && count <= UINT16_MAX) {
        acc += resolution;
        ++count;
        if (acc >= base) {
            ++selected;
            acc -= base;
        } else if (selected + 1 == pixels) {
            ++selected;
        }
    }
    return count;
}

// Output row of each native line, or kNotSelected; no last line is forced.
std::vector<int32_t> selectLines(uint32_t height, uint32_t base, uint32_t resolution,
                                 uint32_t* rows) {
    std::vector<int32_t> rowOfLine(height, kNotSelected);
    uint32_t acc = base - resolution;
    uint32_t row = 0;
    for (uint32_t line = 0; line < height; ++line) {
        acc += resolution;
        if (acc >= base) {
            rowOfLine[line] = static_cast<int32_t>(row++);
            acc -= base;
        }
    }
    *rows = row;
    return rowOfLine;
}

// Lines arrive in slots: plane position c of native line j fills slot
// 3 * (j + c * shift) + c, so the planes of one line are `shift` lines apart.
void fillThreePlanes(const std::vector<int32_t>& rowOfLine, const PlaneColours& colours,
                     uint32_t shift, uint16_t* table) {
    const int64_t height = static_cast<int64_t>(rowOfLine.size());
    const int64_t slots = 3 * (height + 2 * static_cast<int64_t>(shift));
    std::size_t next = 0;
    for (int64_t slot = 0; slot < slots; ++slot) {
        const int64_t plane = slot % 3;
        const int64_t line = slot / 3 - plane * shift;
        if (line < 0 || line >= height || rowOfLine[line] == kNotSelected) continue;
        table[next++] = makeLineEntry(static_cast<uint16_t>(rowOfLine[line]), colours[plane]);
    }
}

void fillOneChannel(const std::vector<int32_t>& rowOfLine, uint8_t colour, uint16_t* table) {
    std::size_t next = 0;
    for (int32_t row : rowOfLine) {
        if (row != kNotSelected) table[next++] = makeLineEntry(static_cast<uint16_t>(row), colour);
    }
}

void fillLineOrder(const std::vector<int32_t>& rowOfLine, uint8_t arrangement, uint8_t shift,
                   uint16_t channelLayout, uint16_t* table) {
    std::fill_n(table, kLineOrderEntries, uint16_t{0});
    if (channelLayout == kThreePlanes) {
        const auto& colours = kArrangements[std::min<std::size_t>(arrangement, 5)];
        fillThreePlanes(rowOfLine, colours, shift, table);
    } else {
        fillOneChannel(rowOfLine, channelLayout == kBlueChannel ? kBlueLine : kGreenLine, table);
    }
}

template <typename T>
void store(T* out, uint32_t value) {
    if (out) *out = static_cast<T>(value);
}

}  // namespace

int planScanWindow(uint8_t arrangement, uint8_t colourShift, uint16_t channelLayout, uint16_t xBase,
                   uint16_t yBase, uint16_t xResolution, uint16_t yResolution, uint16_t width,
                   uint16_t height, uint16_t* sensorPixels, uint16_t* linesToMove,
                   uint16_t* outputPixels, uint16_t* outputLines, uint16_t* lineOrderTable) {
    if (!resolutionFits(xResolution, xBase) || !resolutionFits(yResolution, yBase)) return 0;
    const uint32_t roundedWidth = roundUp(width, kWidthQuantum);
    if (roundedWidth > kMaxWindowLines || height > kMaxWindowLines) return 0;

    const uint32_t pixels = outputPixelCount(roundedWidth, xBase, xResolution);
    const uint32_t sensor = sensorPixelCount(pixels, xBase, xResolution);
    // A count past 16 bits would reach the scanner truncated.
    if (sensor > UINT16_MAX) return 0;
    uint32_t rows = 0;
    const std::vector<int32_t> rowOfLine = selectLines(height, yBase, yResolution, &rows);

    if (!(arrangement & kSkipLineOrder) && lineOrderTable) {
        fillLineOrder(rowOfLine, arrangement, colourShift, channelLayout, lineOrderTable);
    }
    store(sensorPixels, sensor);
    store(linesToMove, height);
    store(outputPixels, pixels);
    store(outputLines, rows);
    return 1;
}

}  // namespace kr4v
