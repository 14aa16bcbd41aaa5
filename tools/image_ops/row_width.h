#pragma once
// The width a person asked for. The driver delivers a scan window of W
// units (1/300 inch) at X dpi as W x X / 300 pixels, but line-art rows come
// padded to whole bytes and the pad bits read as black; a front end writes
// exactly the asked pixels and never the pad.
//
// Reentrant: plain functions of their arguments.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kr4v::image {

// Pixels across a window `units` 1/300 inch wide at `dpi` (truncated, as
// the driver counts them).
uint32_t windowPixels(uint32_t units, uint32_t dpi);

// Bytes of a packed row: `pixels` pixels of `channels` samples of `bits`
// bits (1, 8 or 16), the last byte padded.
size_t packedRowBytes(size_t pixels, int channels, int bits);

// Copies the first `pixels` pixels of a packed row to `out`
// (packedRowBytes(pixels, channels, bits) bytes) and clears the bits past
// the last pixel, so no pad reaches the file.
void trimRow(std::span<const uint8_t> in, size_t pixels, int channels, int bits, std::span<uint8_t> out);

}  // namespace kr4v::image
