#pragma once
// The sense of a line-art bit. The driver's 1 is a bright pixel; formats
// and interfaces that take 1 for black (ink) get the row inverted.
//
// Reentrant: a plain function of its arguments.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kr4v::image {

// Flips the first `pixels` bits of a packed row (first pixel in the most
// significant bit) in place and clears the bits of the last byte past the
// last pixel, so the pad never turns into a stripe of the other colour.
void invertBits(std::span<uint8_t> row, size_t pixels);

}  // namespace kr4v::image
