// Trimmed means of all positions at once (a sorting network over tiles of
// positions) against the one-position trimmed mean, for every line count a
// capture can have, both sample widths and the percent windows in use.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "calibration/trimmed_means.h"

namespace kr4v {
namespace {

template <typename Sample>
void expectSameAsOnePositionAtATime(uint32_t maxValue) {
    // 150 positions: two whole tiles and a part of one.
    constexpr uint32_t kPositions = 150;
    std::mt19937 random(7);
    for (uint16_t lines = 1; lines <= kMaxShadingLines + 1; ++lines) {
        std::vector<Sample> block(size_t{kPositions} * lines);
        for (size_t i = 0; i < block.size(); ++i) {
            // Narrow noise about mid-scale for most positions, the full range for the rest.
            const bool narrow = i % kPositions < 100;
            block[i] = static_cast<Sample>(narrow ? maxValue / 2 + random() % 5 : random() % (maxValue + 1));
        }
        for (const auto& [low, high] : {std::pair{35u, 65u}, std::pair{20u, 80u}, std::pair{25u, 50u}}) {
            std::vector<uint32_t> means(kPositions);
            trimmedMeansOfPositions<Sample>(lines, kPositions, low, high,
                                            [&](uint32_t l, uint32_t m) { return block[size_t{l} * kPositions + m]; },
                                            means.data());
            for (uint32_t m = 0; m < kPositions; ++m) {
                ASSERT_EQ(means[m], trimmedMean(block.data() + m, kPositions, lines, low, high))
                    << lines << " lines, position " << m << ", " << low << ".." << high << " %";
            }
        }
    }
}

TEST(TrimmedMeansOfPositions, MatchTheOnePositionMeanForEveryLineCount) {
    expectSameAsOnePositionAtATime<uint8_t>(255);
    expectSameAsOnePositionAtATime<uint16_t>(65535);
}

TEST(TrimmedMeansOfPositions, NoLinesGiveZero) {
    std::vector<uint32_t> means(3, 9);
    trimmedMeansOfPositions<uint8_t>(0, 3, 35, 65, [](uint32_t, uint32_t) { return uint8_t{5}; }, means.data());
    EXPECT_EQ(means, (std::vector<uint32_t>{0, 0, 0}));
}

}  // namespace
}  // namespace kr4v
