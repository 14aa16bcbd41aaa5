// Block levels of one channel from a white and a dark capture.

#include <gtest/gtest.h>

#include <vector>

#include "calibration/channel_measure.h"

namespace kr4v {
namespace {

constexpr uint16_t kLine = 5120;

TEST(MeasureChannel, AveragesBlocksOfTenPixelsOverAllLines) {
    std::vector<uint8_t> white(2 * kLine, 200), dark(2 * kLine, 40);
    white[35] = 255;  // one bright sample in block 3 (20 samples over 2 lines)
    dark[kLine + 4000] = 0;  // one dead sample in the second line
    const ChannelLevels m = measureChannel(white.data(), dark.data(), kLine, 2);
    EXPECT_EQ(m.whiteMax, (255 + 19 * 200) / 20);  // 202
    EXPECT_EQ(m.darkMin, (19 * 40) / 20);          // 38
    EXPECT_EQ(m.midLevel, (38 + 202) / 2);
}

TEST(MeasureChannel, UsesOnlyWholeBlocksOfTheLine) {
    struct Case {
        uint16_t pixelsPerLine;
        uint16_t lines;
        uint16_t whiteMax;
        uint16_t darkMin;
    };
    // Pixel 120 (block 12) is out of reach of a 125-pixel line.
    std::vector<uint8_t> white(2 * kLine, 100), dark(2 * kLine, 30);
    for (int p = 120; p < 130; ++p) {
        white[static_cast<size_t>(p)] = 250;
        dark[static_cast<size_t>(p)] = 5;
    }
    const Case cases[] = {
        {125, 1, 100, 30},  // 12 blocks: pixels 0..119
        {130, 1, 250, 5},   // 13 blocks
        {9, 2, 0, 255},     // no whole block
        {5120, 0, 0, 255},  // no line
    };
    for (const Case& c : cases) {
        const ChannelLevels m = measureChannel(white.data(), dark.data(), c.pixelsPerLine, c.lines);
        EXPECT_EQ(m.whiteMax, c.whiteMax) << c.pixelsPerLine;
        EXPECT_EQ(m.darkMin, c.darkMin) << c.pixelsPerLine;
        EXPECT_EQ(m.midLevel, (c.whiteMax + c.darkMin) / 2) << c.pixelsPerLine;
    }
}

}  // namespace
}  // namespace kr4v
