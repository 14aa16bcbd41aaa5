#pragma once
// The shape of an image as the driver delivers it: what a writer needs to
// know before the first row arrives.

#include <cstddef>
#include <cstdint>

namespace kr4v::tool {

enum class PixelKind { lineArt, gray, color };

// Rows arrive in the driver's layout: line art packs 8 pixels per byte,
// first pixel in the most significant bit, 1 = bright; grey and colour
// samples are 8 bits, or 16 bits little-endian; colour is red, green, blue.
struct ImageSpec {
    uint32_t width = 0;   // pixels per row
    uint32_t height = 0;  // rows
    PixelKind kind = PixelKind::gray;
    int bitsPerSample = 8;  // 1 (line art), 8 or 16
    double xDpi = 0;
    double yDpi = 0;

    int channels() const { return kind == PixelKind::color ? 3 : 1; }
    size_t rowBytes() const {
        return (static_cast<size_t>(width) * channels() * bitsPerSample + 7) / 8;
    }
};

}  // namespace kr4v::tool
