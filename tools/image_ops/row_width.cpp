/*
 * Turns a scan window's width into pixels, sizes packed rows and copies a row without the pad bits
 * at its end.
 */
#include "row_width.h"

#include <cstring>

namespace kr4v::image {

namespace {
constexpr uint32_t kWindowUnitsPerInch = 300;
}  // namespace

uint32_t windowPixels(uint32_t units, uint32_t dpi) {
    // The product is taken in 64 bits so it cannot wrap; 1001 units at 150 dpi give 150150 / 300 =
    // 500, truncated.
    return static_cast<uint32_t>(uint64_t{units} * dpi / kWindowUnitsPerInch);
}

size_t packedRowBytes(size_t pixels, int channels, int bits) {
    return (pixels * static_cast<size_t>(channels) * static_cast<size_t>(bits) + 7) / 8;
}

void trimRow(std::span<const uint8_t> in, size_t pixels, int channels, int bits, std::span<uint8_t> out) {
    const size_t bytes = packedRowBytes(pixels, channels, bits);
    if (bytes == 0) return;
    std::memcpy(out.data(), in.data(), bytes);
    const size_t usedBits = pixels * static_cast<size_t>(channels) * static_cast<size_t>(bits) % 8;
    // With three used bits, 0xFF00 >> 3 is 0x1FE0, whose low byte 0xE0 keeps the first three bits
    // and clears the pad.
    if (usedBits != 0) out[bytes - 1] = static_cast<uint8_t>(out[bytes - 1] & (0xFF00u >> usedBits));
}

}  // namespace kr4v::image
