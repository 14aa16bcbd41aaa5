#include "sane/row_converter.h"

#include <algorithm>
#include <cstring>

namespace kr4v::sane {

namespace {

constexpr uint8_t kInk = 255;  // line art unpacked: black
constexpr uint8_t kInkThreshold = 128;

uint32_t channelsOf(PixelKind kind) { return kind == PixelKind::color ? 3 : 1; }

bool bitAt(std::span<const uint8_t> row, uint32_t pixel) {
    return (row[pixel / 8] >> (7 - pixel % 8)) & 1;
}

}  // namespace

uint32_t saneRowBytes(PixelKind kind, int depth, uint32_t pixels) {
    if (kind == PixelKind::lineArt) return (pixels + 7) / 8;
    return pixels * channelsOf(kind) * static_cast<uint32_t>(depth / 8);
}

RowConverter::RowConverter(const RowLayout& layout)
    : layout_(layout),
      channels_(channelsOf(layout.kind)),
      outRowBytes_(saneRowBytes(layout.kind, layout.depth, layout.outPixels)) {
    if (layout_.outPixels != layout_.driverPixels) {
        resampler_.emplace(layout_.driverPixels, layout_.outPixels, channels_);
        const size_t in = size_t{layout_.driverPixels} * channels_;
        const size_t out = size_t{layout_.outPixels} * channels_;
        if (layout_.depth == 16) {
            scratchIn16_.resize(in);
            scratchOut16_.resize(out);
        } else {
            scratchIn8_.resize(in);
            scratchOut8_.resize(out);
        }
    } else if (layout_.depth == 16) {
        scratchIn16_.resize(size_t{layout_.driverPixels} * channels_);
    }
}

void RowConverter::convert(std::span<const uint8_t> driverRow, std::span<uint8_t> out) {
    switch (layout_.kind) {
        case PixelKind::lineArt: convertLineArt(driverRow, out); return;
        case PixelKind::gray:
        case PixelKind::color:
            if (layout_.depth == 16) {
                convert16(driverRow, out);
            } else {
                convert8(driverRow, out);
            }
            return;
    }
}

// The driver's 1 is a bright pixel; SANE's 1 is black.
void RowConverter::convertLineArt(std::span<const uint8_t> driverRow, std::span<uint8_t> out) {
    std::fill(out.begin(), out.end(), uint8_t{0});
    if (!resampler_) {
        for (uint32_t x = 0; x < layout_.outPixels; ++x) {
            if (!bitAt(driverRow, x)) out[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
        }
        return;
    }
    // A change of width goes through the same filter as grey, on ink levels
    // 0 and 255, and is cut back to two levels at half way.
    for (uint32_t x = 0; x < layout_.driverPixels; ++x) scratchIn8_[x] = bitAt(driverRow, x) ? 0 : kInk;
    resampler_->resample(scratchIn8_, scratchOut8_);
    for (uint32_t x = 0; x < layout_.outPixels; ++x) {
        if (scratchOut8_[x] >= kInkThreshold) out[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
    }
}

void RowConverter::convert8(std::span<const uint8_t> driverRow, std::span<uint8_t> out) {
    if (!resampler_) {
        std::memcpy(out.data(), driverRow.data(), outRowBytes_);
        return;
    }
    resampler_->resample(driverRow.first(size_t{layout_.driverPixels} * channels_), out);
}

void RowConverter::convert16(std::span<const uint8_t> driverRow, std::span<uint8_t> out) {
    // Low byte first from the driver; the host's own order to the front end.
    for (size_t i = 0; i < scratchIn16_.size(); ++i) {
        scratchIn16_[i] = static_cast<uint16_t>(driverRow[2 * i] | (driverRow[2 * i + 1] << 8));
    }
    if (!resampler_) {
        std::memcpy(out.data(), scratchIn16_.data(), outRowBytes_);
        return;
    }
    resampler_->resample(scratchIn16_, scratchOut16_);
    std::memcpy(out.data(), scratchOut16_.data(), outRowBytes_);
}

}  // namespace kr4v::sane
