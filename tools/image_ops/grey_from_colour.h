#pragma once
// Grey made from a colour scan. The scanner's grey mode lights one colour
// (green), so red ink turns black and yellow highlighter vanishes; a grey
// made from all three colours shows them as the eye does, and a single
// channel drops the ink of its own colour (the pre-printed lines of a form).
//
// Reentrant: plain functions of their arguments.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kr4v::image {

enum class GreySource { luminance, red, green, blue };

// Luminance weights the encoded samples 0.299 red, 0.587 green, 0.114 blue.
// `in` holds `pixels` red, green, blue triples; `out` one sample each.
void greyFromColour8(std::span<const uint8_t> in, size_t pixels, GreySource source, std::span<uint8_t> out);

// 16-bit samples stored low byte first, in and out.
void greyFromColour16LittleEndian(std::span<const uint8_t> in, size_t pixels, GreySource source,
                                  std::span<uint8_t> out);

}  // namespace kr4v::image
