/*
 * Turns interleaved red, green and blue samples into one grey sample per pixel, using fixed-point
 * weights chosen by GreySource and shared by the 8-bit and little-endian 16-bit paths.
 */
#include "grey_from_colour.h"

#include <array>

namespace kr4v::image {

namespace {

// Weights in 1/65536 per source; they sum to 65536 so white stays white.
constexpr uint32_t kWeightShift = 16;

std::array<uint32_t, 3> weightsOf(GreySource source) {
    switch (source) {
        case GreySource::luminance: return {19595, 38470, 7471};
        case GreySource::red: return {65536, 0, 0};
        case GreySource::green: return {0, 65536, 0};
        case GreySource::blue: return {0, 0, 65536};
    }
    // An enum value outside the four cases falls back to green alone.
    return {0, 65536, 0};
}

// Sums in 64 bits, since three 16-bit samples times weights up to 65536 pass 32 bits, and adds
// 32768 before the shift to round half up: white 255 gives (65536 x 255 + 32768) >> 16 = 255.
uint32_t mix(const std::array<uint32_t, 3>& w, uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint32_t>((uint64_t{w[0]} * r + uint64_t{w[1]} * g + uint64_t{w[2]} * b +
                                  (uint64_t{1} << (kWeightShift - 1))) >>
                                 kWeightShift);
}

}  // namespace

void greyFromColour8(std::span<const uint8_t> in, size_t pixels, GreySource source, std::span<uint8_t> out) {
    const auto w = weightsOf(source);
    for (size_t p = 0; p < pixels; ++p) {
        out[p] = static_cast<uint8_t>(mix(w, in[3 * p], in[3 * p + 1], in[3 * p + 2]));
    }
}

void greyFromColour16LittleEndian(std::span<const uint8_t> in, size_t pixels, GreySource source,
                                  std::span<uint8_t> out) {
    const auto w = weightsOf(source);
    const auto sample = [&](size_t index) { return uint32_t{in[2 * index]} | uint32_t{in[2 * index + 1]} << 8; };
    for (size_t p = 0; p < pixels; ++p) {
        const uint32_t v = mix(w, sample(3 * p), sample(3 * p + 1), sample(3 * p + 2));
        out[2 * p] = static_cast<uint8_t>(v & 0xFF);
        out[2 * p + 1] = static_cast<uint8_t>(v >> 8);
    }
}

}  // namespace kr4v::image
