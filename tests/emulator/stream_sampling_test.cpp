// The firmware's sampling of the sensor and of the line grid: the pixels and
// lines it takes are those the driver's window planner counts on.
#include <gtest/gtest.h>

#include "commands/line_order.h"
#include "commands/scan_window_planner.h"
#include "emulator/line_sampling.h"

namespace kr4v::virt {
namespace {

TEST(StreamSamplingTest, HalfResolutionTakesEverySecondPixelAndForcesTheLast) {
    // At 300 dpi the samples step by two from pixel 100. The 512th sample is not at 100 + 1022 but
    // one pixel after the 511th, at 100 + 1021.
    const std::vector<uint16_t> pixels = horizontalSamplePixels(100, 300, 512);
    ASSERT_EQ(pixels.size(), 512u);
    for (size_t k = 0; k < 511; ++k) EXPECT_EQ(pixels[k], 100 + 2 * k) << k;
    EXPECT_EQ(pixels[511], 100 + 1021) << "the 512th sample is forced at the next pixel";
    // At 600 dpi every pixel is taken, starting from 0.
    const std::vector<uint16_t> full = horizontalSamplePixels(0, 600, 64);
    for (size_t k = 0; k < full.size(); ++k) EXPECT_EQ(full[k], k);
}

TEST(StreamSamplingTest, SensorPixelsSpannedMatchThePlannerForEveryResolution) {
    std::vector<uint16_t> table(kLineOrderEntries);
    // 433 dpi does not divide 600, so this also covers uneven steps.
    for (uint16_t resolution : {50, 75, 150, 300, 600, 433}) {
        for (uint16_t width : {64, 1000, 5100}) {
            uint16_t sensorPixels = 0, lines = 0, outputPixels = 0, outputLines = 0;
            ASSERT_EQ(planScanWindow(5, 0, 4, 600, 600, resolution, resolution,
                                     width, 1, &sensorPixels, &lines, &outputPixels, &outputLines, table.data()),
                      1);
            const std::vector<uint16_t> pixels = horizontalSamplePixels(0, resolution, outputPixels);
            // The last sampled pixel plus one must equal the sensor pixel count the planner asks
            // for.
            EXPECT_EQ(pixels.back() + 1u, sensorPixels) << resolution << " dpi, width " << width;
        }
    }
}

TEST(StreamSamplingTest, VerticalLinesFollowThePlannersRows) {
    struct Case {
        uint16_t resolution, base;
        std::vector<uint32_t> lines;
    };
    // VerticalSampler gives row indices on the base grid. 300 of 600 takes every second row, 75 of
    // 600 every eighth and 200 of 600 every third; equal resolution and base take every row.
    for (const Case& c : {Case{300, 600, {0, 2, 4, 6, 8}}, Case{600, 600, {0, 1, 2}}, Case{1200, 1200, {0, 1, 2}},
                          Case{75, 600, {0, 8, 16}}, Case{200, 600, {0, 3, 6}}}) {
        VerticalSampler sampler(c.resolution, c.base);
        for (uint32_t expected : c.lines) EXPECT_EQ(sampler.next(), expected) << c.resolution << "/" << c.base;
    }
    // The planner's row count over a window equals the lines the sampler
    // takes inside it.
    std::vector<uint16_t> table(kLineOrderEntries);
    for (uint16_t resolution : {50, 75, 150, 300, 433}) {
        uint16_t sensorPixels = 0, lines = 0, outputPixels = 0, outputLines = 0;
        planScanWindow(5, 0, 2, 600, 600, resolution, resolution, 64, 1000,
                       &sensorPixels, &lines, &outputPixels, &outputLines, table.data());
        VerticalSampler sampler(resolution, 600);
        uint32_t inside = 0;
        while (sampler.next() < 1000) ++inside;
        EXPECT_EQ(inside, outputLines) << resolution;
    }
}

}  // namespace
}  // namespace kr4v::virt
