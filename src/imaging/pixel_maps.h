#pragma once
// The per-pixel maps of 8-bit shading: for each pixel position of a line and
// each colour, a 256-entry map from raw sample to corrected sample, so that
// the row converters correct a sample with one lookup.

#include <array>
#include <cstdint>

namespace kr4v {

inline constexpr int kMapPixels = 5120;
inline constexpr uint32_t kMapBytes = 256;

// The maps of one colour, one pointer per pixel position.
using PixelMapSet = std::array<uint8_t*, kMapPixels>;

}  // namespace kr4v
