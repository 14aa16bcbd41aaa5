// The across-axis resampler: flat stays flat, straight ramps stay straight
// (a filter, not a copy of each pixel), channels stay apart, the range is
// kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sane/row_resampler.h"

namespace kr4v::sane {
namespace {

struct Geometry {
    uint32_t in, out, channels;
};

class FlatRowTest : public ::testing::TestWithParam<Geometry> {};

TEST_P(FlatRowTest, FlatRowsStayFlatAtBothDepths) {
    const Geometry g = GetParam();
    const RowResampler resampler(g.in, g.out, g.channels);
    std::vector<uint8_t> in8(size_t{g.in} * g.channels), out8(size_t{g.out} * g.channels, 0);
    std::vector<uint16_t> in16(in8.size()), out16(out8.size(), 0);
    for (size_t i = 0; i < in8.size(); ++i) {
        in8[i] = static_cast<uint8_t>(40 + 100 * (i % g.channels));
        in16[i] = static_cast<uint16_t>(1000 + 30000 * (i % g.channels));
    }
    resampler.resample(in8, out8);
    resampler.resample(in16, out16);
    for (size_t i = 0; i < out8.size(); ++i) {
        ASSERT_EQ(out8[i], 40 + 100 * (i % g.channels)) << i;
        ASSERT_EQ(out16[i], 1000 + 30000 * (i % g.channels)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, FlatRowTest,
                         ::testing::Values(Geometry{600, 1200, 1}, Geometry{5, 10, 3}, Geometry{1, 2, 1},
                                           Geometry{300, 150, 3}, Geometry{7, 3, 1}, Geometry{10, 10, 3}));

// A straight ramp doubled in width lies on the same straight line: the
// output pixel j sits at input position j / 2 - 1/4. Pixel doubling would
// give pairs of equal values instead.
TEST(RowResamplerTest, DoublingARampInterpolatesBetweenPixels) {
    constexpr uint32_t kIn = 50;
    std::vector<uint16_t> in(kIn), out(2 * kIn);
    for (uint32_t i = 0; i < kIn; ++i) in[i] = static_cast<uint16_t>(1000 + 400 * i);
    RowResampler(kIn, 2 * kIn, 1).resample(in, out);
    for (uint32_t j = 4; j < 2 * kIn - 4; ++j) {
        const double expected = 1000 + 400 * (j / 2.0 - 0.25);
        EXPECT_NEAR(out[j], expected, 1.0) << j;
    }
    EXPECT_NE(out[10], out[11]);
}

TEST(RowResamplerTest, IdentityGeometryCopies) {
    const std::vector<uint8_t> in = {0, 255, 7, 99, 128, 1};
    std::vector<uint8_t> out(in.size());
    RowResampler(6, 6, 1).resample(in, out);
    EXPECT_EQ(out, in);
}

// A hard edge from black to full white overshoots under a cubic kernel;
// the samples are held inside their range rather than wrapping.
TEST(RowResamplerTest, OvershootIsClampedToTheSampleRange) {
    const std::vector<uint16_t> in = {0, 0, 0, 65535, 65535, 65535};
    std::vector<uint16_t> out(12);
    RowResampler(6, 12, 1).resample(in, out);
    EXPECT_EQ(out.front(), 0);
    EXPECT_EQ(out.back(), 65535);
    for (size_t j = 1; j < out.size(); ++j) EXPECT_GE(out[j], out[j - 1]) << "monotonic across the edge, " << j;
}

TEST(RowResamplerTest, ChannelsAreResampledApart) {
    constexpr uint32_t kIn = 8;
    std::vector<uint8_t> in(kIn * 3), out(kIn * 2 * 3);
    for (uint32_t i = 0; i < kIn; ++i) {
        in[3 * i] = static_cast<uint8_t>(20 * i);        // ramp up
        in[3 * i + 1] = 77;                               // flat
        in[3 * i + 2] = static_cast<uint8_t>(200 - 20 * i);  // ramp down
    }
    RowResampler(kIn, 2 * kIn, 3).resample(in, out);
    for (uint32_t j = 2; j < 2 * kIn - 2; ++j) {
        EXPECT_NEAR(out[3 * j], 20 * (j / 2.0 - 0.25), 1.0) << j;
        EXPECT_EQ(out[3 * j + 1], 77) << j;
        EXPECT_NEAR(out[3 * j + 2], 200 - 20 * (j / 2.0 - 0.25), 1.0) << j;
    }
}

// Halving averages neighbours: a one-pixel alternation does not alias into
// a full-contrast pattern.
TEST(RowResamplerTest, HalvingFiltersAnAlternation) {
    std::vector<uint8_t> in(40), out(20);
    for (size_t i = 0; i < in.size(); ++i) in[i] = i % 2 == 0 ? 0 : 200;
    RowResampler(40, 20, 1).resample(in, out);
    for (size_t j = 2; j < out.size() - 2; ++j) EXPECT_NEAR(out[j], 100, 10) << j;
}

}  // namespace
}  // namespace kr4v::sane
