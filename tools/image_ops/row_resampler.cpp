/*
 * Doubles a row's width with four-tap Catmull-Rom interpolation in integer arithmetic: each input
 * pixel yields one output a quarter pixel before its centre and one a quarter pixel after.
 * Neighbours past either end are clamped to the edge pixel. One template does the filtering, and
 * each public function supplies load and store lambdas for its layout of interleaved channels.
 * Line-art rows are doubled by copying each bit twice.
 */
#include "row_resampler.h"

#include <algorithm>
#include <array>

namespace kr4v::image {

namespace {

// Catmull-Rom weights in 1/1024 for a sample a quarter pixel past an input
// pixel's centre, on the four pixels from one before it to two after it;
// the sample a quarter pixel before the centre takes them mirrored.
constexpr std::array<int32_t, 4> kQuarterPast{-72, 888, 232, -24};
// Each set sums to 1024 (-24 + 232 + 888 - 72), so a flat row stays flat.
constexpr std::array<int32_t, 4> kQuarterBefore{-24, 232, 888, -72};
constexpr int kWeightShift = 10;

template <typename Sample, int32_t kMax, typename Load, typename Store>
void doubleWidth(size_t pixels, int channels, Load load, Store store) {
    // An empty row returns here, before the clamp range would end at -1.
    if (pixels == 0) return;
    // Repeats the edge pixels: for pixel 0 the before-filter asks for indices -2 to 1 and reads 0,
    // 0, 0, 1.
    const auto clampIndex = [pixels](ptrdiff_t i) {
        return static_cast<size_t>(std::clamp<ptrdiff_t>(i, 0, static_cast<ptrdiff_t>(pixels) - 1));
    };
    const auto filter = [&](const std::array<int32_t, 4>& weights, ptrdiff_t first, int channel) {
        int64_t sum = 0;
        for (int k = 0; k < 4; ++k) {
            sum += int64_t{weights[static_cast<size_t>(k)]} * load(clampIndex(first + k), channel);
        }
        const int64_t rounded = (sum + (int64_t{1} << (kWeightShift - 1))) >> kWeightShift;
        // The negative taps can overshoot: 8-bit neighbours 0, 255, 255, 255 under kQuarterPast
        // sum to 279480, and (279480 + 512) >> 10 = 273, clamped to 255.
        return static_cast<Sample>(std::clamp<int64_t>(rounded, 0, kMax));
    };
    for (size_t i = 0; i < pixels; ++i) {
        const auto centre = static_cast<ptrdiff_t>(i);
        for (int c = 0; c < channels; ++c) {
            // Output 2i uses pixels i-2 to i+1, and output 2i+1 uses pixels i-1 to i+2.
            store(2 * i, c, filter(kQuarterBefore, centre - 2, c));
            store(2 * i + 1, c, filter(kQuarterPast, centre - 1, c));
        }
    }
}

}  // namespace

void doubleWidth8(std::span<const uint8_t> in, size_t pixels, int channels, std::span<uint8_t> out) {
    const auto step = static_cast<size_t>(channels);
    doubleWidth<uint8_t, 255>(
        pixels, channels, [&](size_t p, int c) { return int32_t{in[p * step + static_cast<size_t>(c)]}; },
        [&](size_t p, int c, uint8_t v) { out[p * step + static_cast<size_t>(c)] = v; });
}

void doubleWidth16(std::span<const uint16_t> in, size_t pixels, int channels, std::span<uint16_t> out) {
    const auto step = static_cast<size_t>(channels);
    doubleWidth<uint16_t, 65535>(
        pixels, channels, [&](size_t p, int c) { return int32_t{in[p * step + static_cast<size_t>(c)]}; },
        [&](size_t p, int c, uint16_t v) { out[p * step + static_cast<size_t>(c)] = v; });
}

void doubleWidth16LittleEndian(std::span<const uint8_t> in, size_t pixels, int channels,
                               std::span<uint8_t> out) {
    const auto step = static_cast<size_t>(channels);
    doubleWidth<uint16_t, 65535>(
        pixels, channels,
        [&](size_t p, int c) {
            const size_t at = 2 * (p * step + static_cast<size_t>(c));
            return int32_t{in[at]} | int32_t{in[at + 1]} << 8;
        },
        [&](size_t p, int c, uint16_t v) {
            const size_t at = 2 * (p * step + static_cast<size_t>(c));
            out[at] = static_cast<uint8_t>(v & 0xFF);
            out[at + 1] = static_cast<uint8_t>(v >> 8);
        });
}

void doubleWidthBits(std::span<const uint8_t> in, size_t pixels, std::span<uint8_t> out) {
    // Bits are only ever set below, so the 2 x pixels output bits are cleared first: 5 pixels
    // clear 2 bytes.
    std::fill(out.begin(), out.begin() + static_cast<ptrdiff_t>((2 * pixels + 7) / 8), uint8_t{0});
    for (size_t p = 0; p < pixels; ++p) {
        if ((in[p / 8] >> (7 - p % 8) & 1) == 0) continue;
        const size_t q = 2 * p;  // even, so both bits share one byte
        // 3 << (6 - q % 8) sets bits q and q+1 counted from the top of the byte: pixel 1 gives q =
        // 2 and mask 0x30.
        out[q / 8] = static_cast<uint8_t>(out[q / 8] | 3u << (6 - q % 8));
    }
}

}  // namespace kr4v::image
