#pragma once
// Turns the rows the driver delivers into the rows a SANE front end expects:
// rows cut to the pixels asked for (the driver pads line art to whole
// bytes), line art with SANE's 1 = black, 16-bit samples in the host's byte
// order (the driver gives them low byte first), and rows doubled in width
// when the driver scanned across at half the resolution down, so pixels are
// square. Widening and width follow the row operations every front end
// shares.
//
// Thread-bound: convert() uses a scratch row of the object.

#include <cstdint>
#include <span>
#include <vector>

namespace kr4v::sane {

enum class PixelKind { lineArt, gray, color };

struct RowLayout {
    PixelKind kind = PixelKind::gray;
    int depth = 8;              // 1 (line art), 8 or 16
    uint32_t driverRowBytes = 0;
    uint32_t driverPixels = 0;  // pixels of a driver row that belong to the image
    bool widen = false;         // output rows hold twice driverPixels
};

class RowConverter {
public:
    explicit RowConverter(const RowLayout& layout);

    uint32_t outPixels() const { return outPixels_; }
    uint32_t outRowBytes() const { return outRowBytes_; }
    // `driverRow` holds driverRowBytes, `out` outRowBytes().
    void convert(std::span<const uint8_t> driverRow, std::span<uint8_t> out);

private:
    void convertLineArt(std::span<const uint8_t> driverRow, std::span<uint8_t> out) const;
    void convert16(std::span<const uint8_t> driverRow, std::span<uint8_t> out);

    RowLayout layout_;
    int channels_;
    uint32_t outPixels_;
    uint32_t outRowBytes_;
    std::vector<uint8_t> widened16_;  // a widened 16-bit row, still low byte first
};

int channelsOf(PixelKind kind);

}  // namespace kr4v::sane
