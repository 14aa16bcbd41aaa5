#pragma once
// Turns the rows the driver delivers into the rows a SANE front end expects:
// line art cut to the pixels asked for (the driver pads it to whole bytes)
// with SANE's 1 = black, 16-bit samples in the host's byte order (the driver
// gives them low byte first), and the across axis resampled when the driver
// scanned it at a lower resolution than the down axis, so pixels are square.
//
// Thread-bound: convert() uses scratch rows of the object.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sane/row_resampler.h"

namespace kr4v::sane {

enum class PixelKind { lineArt, gray, color };

struct RowLayout {
    PixelKind kind = PixelKind::gray;
    int depth = 8;              // 1 (line art), 8 or 16
    uint32_t driverRowBytes = 0;
    uint32_t driverPixels = 0;  // pixels of a driver row that belong to the image
    uint32_t outPixels = 0;     // pixels of an output row
};

class RowConverter {
public:
    explicit RowConverter(const RowLayout& layout);

    uint32_t outRowBytes() const { return outRowBytes_; }
    // `driverRow` holds driverRowBytes, `out` outRowBytes().
    void convert(std::span<const uint8_t> driverRow, std::span<uint8_t> out);

private:
    void convertLineArt(std::span<const uint8_t> driverRow, std::span<uint8_t> out);
    void convert8(std::span<const uint8_t> driverRow, std::span<uint8_t> out);
    void convert16(std::span<const uint8_t> driverRow, std::span<uint8_t> out);

    RowLayout layout_;
    uint32_t channels_;
    uint32_t outRowBytes_;
    std::optional<RowResampler> resampler_;  // only when the width changes
    std::vector<uint8_t> scratchIn8_, scratchOut8_;
    std::vector<uint16_t> scratchIn16_, scratchOut16_;
};

// Bytes of one SANE row of `pixels` pixels.
uint32_t saneRowBytes(PixelKind kind, int depth, uint32_t pixels);

}  // namespace kr4v::sane
