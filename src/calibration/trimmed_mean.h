#pragma once
// Trimmed mean of the samples of one pixel position over the lines of a
// shading capture: sort them and average the middle part, so that dust on
// the reference strip and stray bright lines do not enter the reference.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace kr4v {

// The sort scratch of a shading capture holds this many lines.
inline constexpr uint16_t kMaxShadingLines = 100;

// Samples first[l * stride] for l = 0 .. lines-1 are sorted; the sorted
// samples lines*lowPercent/100 .. lines*highPercent/100 (inclusive) are
// averaged with integer division. `lines` must be 1 .. kMaxShadingLines.
template <typename Sample>
uint32_t trimmedMean(const Sample* first, size_t stride, uint16_t lines, uint32_t lowPercent,
                     uint32_t highPercent) {
    std::array<Sample, kMaxShadingLines> sorted{};
    const uint16_t count = std::min<uint16_t>(lines, kMaxShadingLines);
    if (count == 0) return 0;
    for (uint16_t l = 0; l < count; ++l) sorted[l] = first[l * stride];
    std::sort(sorted.begin(), sorted.begin() + count);
    const uint32_t lo = count * lowPercent / 100;
    const uint32_t hi = std::min<uint32_t>(count * highPercent / 100, count - 1u);
    uint32_t sum = 0;
    for (uint32_t i = lo; i <= hi; ++i) sum += sorted[i];
    return sum / (hi - lo + 1);
}

}  // namespace kr4v
