/*
 * Byte-order and bit conversions between row buffers; out must hold at least in.size() bytes.
 */
#include "sample_order.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kr4v::tool {

void invertBits(std::span<const uint8_t> in, std::span<uint8_t> out) {
    std::transform(in.begin(), in.end(), out.begin(),
                   [](uint8_t byte) { return static_cast<uint8_t>(~byte); });
}

void littleToBigEndian16(std::span<const uint8_t> in, std::span<uint8_t> out) {
    // Swaps each byte pair; an odd last byte is not copied.
    for (size_t i = 0; i + 1 < in.size(); i += 2) {
        out[i] = in[i + 1];
        out[i + 1] = in[i];
    }
}

void littleEndianToHost16(std::span<const uint8_t> in, std::span<uint8_t> out) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out.data(), in.data(), in.size());
    } else {
        littleToBigEndian16(in, out);
    }
}

}  // namespace kr4v::tool
