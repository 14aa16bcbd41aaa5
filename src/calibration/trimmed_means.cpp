#include "calibration/trimmed_means.h"

#include <vector>

namespace kr4v {

namespace {

// Batcher's odd-even merge sort for the next power of two at or above
// `lines`, without the compare-exchanges that reach a line at or past
// `lines`: those lines stand for values above all others, which never move.
std::vector<std::pair<uint8_t, uint8_t>> buildNetwork(uint32_t lines) {
    uint32_t size = 1;
    while (size < lines) size <<= 1;
    std::vector<std::pair<uint8_t, uint8_t>> network;
    for (uint32_t p = 1; p < size; p <<= 1) {
        for (uint32_t k = p; k >= 1; k >>= 1) {
            for (uint32_t j = k % p; j + k < size; j += 2 * k) {
                for (uint32_t i = 0; i < k && i + j + k < size; ++i) {
                    const uint32_t a = i + j, b = i + j + k;
                    if (a / (2 * p) == b / (2 * p) && b < lines)
                        network.emplace_back(static_cast<uint8_t>(a), static_cast<uint8_t>(b));
                }
            }
        }
    }
    return network;
}

}  // namespace

std::span<const std::pair<uint8_t, uint8_t>> sortingNetwork(uint16_t lines) {
    static const auto networks = [] {
        std::array<std::vector<std::pair<uint8_t, uint8_t>>, kMaxShadingLines + 1> all;
        for (uint32_t n = 1; n <= kMaxShadingLines; ++n) all[n] = buildNetwork(n);
        return all;
    }();
    return networks[std::min<uint16_t>(lines, kMaxShadingLines)];
}

}  // namespace kr4v
