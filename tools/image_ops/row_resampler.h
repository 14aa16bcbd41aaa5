#pragma once
// Doubling the horizontal resolution of a row: the scanner's 1200-dpi mode
// samples 600 pixels per inch across and 1200 down, and most viewers ignore
// an image's aspect tag, so a front end writes square 1200 x 1200 pixels.
//
// Grey and colour rows are resampled with the Catmull-Rom cubic (not by
// repeating pixels): output pixel 2i sits a quarter of an input pixel left
// of input pixel i's centre, 2i + 1 a quarter right, edges repeat the edge
// pixel. Line art has no levels between black and white, so its bits are
// doubled.
//
// Reentrant: plain functions of their arguments.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kr4v::image {

// Samples of `pixels` pixels of `channels` interleaved channels, 8-bit.
// `out` holds 2 * pixels * channels samples.
void doubleWidth8(std::span<const uint8_t> in, size_t pixels, int channels, std::span<uint8_t> out);

// The same for 16-bit samples in host order.
void doubleWidth16(std::span<const uint16_t> in, size_t pixels, int channels, std::span<uint16_t> out);

// 16-bit samples stored low byte first (the driver's order), in and out.
void doubleWidth16LittleEndian(std::span<const uint8_t> in, size_t pixels, int channels,
                               std::span<uint8_t> out);

// Packed 1-bit pixels, first pixel in the most significant bit: each of the
// `pixels` bits becomes two. `out` holds (2 * pixels + 7) / 8 bytes; bits
// past the last pixel are 0.
void doubleWidthBits(std::span<const uint8_t> in, size_t pixels, std::span<uint8_t> out);

}  // namespace kr4v::image
