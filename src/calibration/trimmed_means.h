#pragma once
// Trimmed means of every pixel position of a shading capture at once. The
// samples of 64 neighbouring positions over all lines form a tile, one row
// per line; a sorting network (a fixed order of compare-exchanges of two
// lines) sorts each position's column, and every compare-exchange is one
// minimum and one maximum over 64 lanes, which the compiler turns into
// vector instructions. The result is the trimmedMean of each position: the
// network leaves the same sorted samples as any sort.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "calibration/trimmed_mean.h"

namespace kr4v {

// Positions per tile.
inline constexpr uint32_t kTileLanes = 64;

// The compare-exchanges that sort `lines` values (1 .. kMaxShadingLines):
// for each pair (i, j), i < j, the smaller value goes to line i.
std::span<const std::pair<uint8_t, uint8_t>> sortingNetwork(uint16_t lines);

namespace detail {

// Lanes of 16 bytes, so that a compare-exchange is a few vector minima and
// maxima on any target the compiler knows (a loop of them stays scalar at
// the optimisation level the library is built with).
template <typename Sample>
inline void compareExchange(Sample* low, Sample* high) {
    typedef Sample Lanes __attribute__((vector_size(16)));
    constexpr uint32_t kPerVector = 16 / sizeof(Sample);
    for (uint32_t k = 0; k < kTileLanes; k += kPerVector) {
        Lanes a, b;
        std::memcpy(&a, low + k, sizeof a);
        std::memcpy(&b, high + k, sizeof b);
        const Lanes smaller = a < b ? a : b;
        const Lanes larger = a < b ? b : a;
        std::memcpy(low + k, &smaller, sizeof smaller);
        std::memcpy(high + k, &larger, sizeof larger);
    }
}

}  // namespace detail

// means[m] = trimmedMean of the samples sample(l, m), l = 0 .. lines-1, for
// m = 0 .. positions-1, with the same percent window and clamping of the
// line count. `sample(l, m)` returns a Sample.
template <typename Sample, typename SampleAt, typename Mean>
void trimmedMeansOfPositions(uint16_t lines, uint32_t positions, uint32_t lowPercent,
                             uint32_t highPercent, SampleAt sample, Mean* means) {
    const uint16_t count = std::min<uint16_t>(lines, kMaxShadingLines);
    if (count == 0) {
        std::fill(means, means + positions, Mean{0});
        return;
    }
    const uint32_t lo = count * lowPercent / 100;
    const uint32_t hi = std::min<uint32_t>(count * highPercent / 100, count - 1u);
    const auto network = sortingNetwork(count);
    std::array<std::array<Sample, kTileLanes>, kMaxShadingLines> tile{};
    for (uint32_t first = 0; first < positions; first += kTileLanes) {
        const uint32_t lanes = std::min(kTileLanes, positions - first);
        for (uint16_t l = 0; l < count; ++l) {
            for (uint32_t k = 0; k < lanes; ++k) tile[l][k] = sample(l, first + k);
        }
        for (const auto& [i, j] : network) detail::compareExchange(tile[i].data(), tile[j].data());
        for (uint32_t k = 0; k < lanes; ++k) {
            uint32_t sum = 0;
            for (uint32_t i = lo; i <= hi; ++i) sum += tile[i][k];
            means[first + k] = static_cast<Mean>(sum / (hi - lo + 1));
        }
    }
}

}  // namespace kr4v
