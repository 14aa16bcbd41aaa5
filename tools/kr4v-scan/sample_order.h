#pragma once
// Byte- and bit-order conversions between the driver's rows and what the
// image formats expect.

#include <cstdint>
#include <span>

namespace kr4v::tool {

// Line art: the driver sets a bit for a bright pixel; PNG grey 1-bit, PBM and
// min-is-white TIFF want the opposite, so every bit is flipped.
void invertBits(std::span<const uint8_t> in, std::span<uint8_t> out);

// 16-bit samples: the driver delivers them low byte first; PNG and PNM store
// them high byte first.
void littleToBigEndian16(std::span<const uint8_t> in, std::span<uint8_t> out);

// 16-bit samples in the host's own order (what libtiff takes).
void littleEndianToHost16(std::span<const uint8_t> in, std::span<uint8_t> out);

}  // namespace kr4v::tool
