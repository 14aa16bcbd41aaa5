// The row operations of kr4v_image_ops on rows small enough to check by
// hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "grey_from_colour.h"
#include "line_art_sense.h"
#include "row_resampler.h"
#include "row_width.h"

namespace kr4v::image {
namespace {

TEST(RowResampler, FlatRowsStayFlatAndRampsAreInterpolatedNotRepeated) {
    const std::vector<uint8_t> flat(6, 200);
    std::vector<uint8_t> out(12);
    doubleWidth8(flat, 6, 1, out);
    EXPECT_EQ(out, std::vector<uint8_t>(12, 200));

    // A ramp of 40 per input pixel: the quarter-pixel positions fall 10
    // either side of each centre (edges repeat the edge pixel).
    const std::vector<uint8_t> ramp{0, 40, 80, 120, 160, 200};
    doubleWidth8(ramp, 6, 1, out);
    for (size_t i = 2; i < 10; ++i) {
        const int centre = 40 * static_cast<int>(i / 2);
        EXPECT_NEAR(out[i], i % 2 == 0 ? centre - 10 : centre + 10, 1) << i;
    }
}

// Flat rows of every channel count and both depths stay flat, down to a
// single pixel whose neighbours are all the edge.
struct FlatCase {
    size_t pixels;
    int channels;
};

class FlatRow : public ::testing::TestWithParam<FlatCase> {};

TEST_P(FlatRow, StaysFlatAtBothDepths) {
    const auto [pixels, channels] = GetParam();
    const size_t samples = pixels * static_cast<size_t>(channels);
    std::vector<uint8_t> in8(samples), out8(2 * samples, 0);
    std::vector<uint16_t> in16(samples), out16(2 * samples, 0);
    const auto level8 = [channels](size_t i) { return 40 + 100 * (i % static_cast<size_t>(channels)); };
    const auto level16 = [channels](size_t i) { return 1000 + 30000 * (i % static_cast<size_t>(channels)); };
    for (size_t i = 0; i < samples; ++i) {
        in8[i] = static_cast<uint8_t>(level8(i));
        in16[i] = static_cast<uint16_t>(level16(i));
    }
    doubleWidth8(in8, pixels, channels, out8);
    doubleWidth16(in16, pixels, channels, out16);
    for (size_t i = 0; i < 2 * samples; ++i) {
        ASSERT_EQ(out8[i], level8(i)) << i;
        ASSERT_EQ(out16[i], level16(i)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, FlatRow,
                         ::testing::Values(FlatCase{600, 1}, FlatCase{5, 3}, FlatCase{1, 1}, FlatCase{1, 3}),
                         [](const auto& info) {
                             return std::to_string(info.param.pixels) + "x" + std::to_string(info.param.channels);
                         });

// A straight 16-bit ramp doubled lies on the same line: output pixel j sits
// at input position j / 2 - 1/4. Repeating pixels would give equal pairs.
TEST(RowResampler, SixteenBitRampsStayStraight) {
    constexpr size_t kIn = 50;
    std::vector<uint16_t> in(kIn), out(2 * kIn);
    for (size_t i = 0; i < kIn; ++i) in[i] = static_cast<uint16_t>(1000 + 400 * i);
    doubleWidth16(in, kIn, 1, out);
    for (size_t j = 4; j < 2 * kIn - 4; ++j) {
        EXPECT_NEAR(out[j], 1000 + 400 * (static_cast<double>(j) / 2 - 0.25), 1.0) << j;
    }
    EXPECT_NE(out[10], out[11]);
}

// A hard edge from black to full white overshoots under a cubic kernel;
// samples are held inside their range rather than wrapping.
TEST(RowResampler, OvershootIsClampedToTheSampleRange) {
    const std::vector<uint16_t> in = {0, 0, 0, 65535, 65535, 65535};
    std::vector<uint16_t> out(12);
    doubleWidth16(in, 6, 1, out);
    EXPECT_EQ(out.front(), 0);
    EXPECT_EQ(out.back(), 65535);
    for (size_t j = 1; j < out.size(); ++j) EXPECT_GE(out[j], out[j - 1]) << "monotonic across the edge, " << j;

    const std::vector<uint8_t> in8 = {0, 0, 255, 255};
    std::vector<uint8_t> out8(8);
    doubleWidth8(in8, 4, 1, out8);
    EXPECT_EQ(out8, (std::vector<uint8_t>{0, 0, 0, 52, 203, 255, 255, 255}));
}

// Interleaved channels are filtered each on its own: rising, flat and
// falling ramps side by side.
TEST(RowResampler, ColourRampsAreWidenedChannelByChannel) {
    constexpr size_t kIn = 8;
    std::vector<uint8_t> in(kIn * 3), out(kIn * 2 * 3);
    for (size_t i = 0; i < kIn; ++i) {
        in[3 * i] = static_cast<uint8_t>(20 * i);
        in[3 * i + 1] = 77;
        in[3 * i + 2] = static_cast<uint8_t>(200 - 20 * i);
    }
    doubleWidth8(in, kIn, 3, out);
    for (size_t j = 2; j < 2 * kIn - 2; ++j) {
        const double at = static_cast<double>(j) / 2 - 0.25;
        EXPECT_NEAR(out[3 * j], 20 * at, 1.0) << j;
        EXPECT_EQ(out[3 * j + 1], 77) << j;
        EXPECT_NEAR(out[3 * j + 2], 200 - 20 * at, 1.0) << j;
    }
}

TEST(RowResampler, ChannelsAndSixteenBitSamplesStayApart) {
    // Two RGB pixels: red rises, green falls, blue stays.
    const std::vector<uint16_t> in{0, 65535, 1000, 65535, 0, 1000};
    std::vector<uint16_t> out(12);
    doubleWidth16(in, 2, 3, out);
    EXPECT_EQ(out[0], 0);        // left edge, red
    EXPECT_EQ(out[1], 65535);    // left edge, green
    EXPECT_EQ(out[9], 65535);    // right edge, red
    for (size_t p = 0; p < 4; ++p) EXPECT_EQ(out[3 * p + 2], 1000) << p;
    EXPECT_GT(out[3], out[0]);   // the step is softened, not copied
    EXPECT_LT(out[3], out[6]);

    // The driver's byte order in, the same out.
    const std::vector<uint8_t> little{0x34, 0x12, 0x34, 0x12};
    std::vector<uint8_t> doubled(8);
    doubleWidth16LittleEndian(little, 2, 1, doubled);
    EXPECT_EQ(doubled, (std::vector<uint8_t>{0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12}));
}

TEST(RowResampler, LineArtBitsAreDoubled) {
    // 1 0 1 1 0: 11 00 11 11 00, then zero pad.
    const std::vector<uint8_t> in{0b10110000};
    std::vector<uint8_t> out(2, 0xFF);
    doubleWidthBits(in, 5, out);
    EXPECT_EQ(out[0], 0b11001111);
    EXPECT_EQ(out[1], 0b00000000);
}

TEST(RowWidth, PixelsFollowTheWindowAndPadBitsAreCleared) {
    EXPECT_EQ(windowPixels(2550, 75), 637u);
    EXPECT_EQ(windowPixels(2550, 300), 2550u);
    EXPECT_EQ(windowPixels(1, 1200), 4u);
    EXPECT_EQ(packedRowBytes(637, 1, 1), 80u);
    EXPECT_EQ(packedRowBytes(5, 3, 16), 30u);

    // 13 line-art pixels in a 3-byte row padded with dark (0) bits: the
    // pad past pixel 13 is cleared and the row cut to 2 bytes.
    const std::vector<uint8_t> row{0xFF, 0xFF, 0xFF};
    std::vector<uint8_t> out(2);
    trimRow(row, 13, 1, 1, out);
    EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0xF8}));
    // Grey rows are only cut.
    const std::vector<uint8_t> grey{1, 2, 3, 4};
    std::vector<uint8_t> cut(3);
    trimRow(grey, 3, 1, 8, cut);
    EXPECT_EQ(cut, (std::vector<uint8_t>{1, 2, 3}));
}

// Line art for a reader of 1 = black: the pixels flip, the pad stays 0.
TEST(LineArtSense, PixelsFlipAndThePadStaysClear) {
    struct Case {
        std::vector<uint8_t> row;
        size_t pixels;
        std::vector<uint8_t> inverted;
    };
    const Case cases[] = {
        {{0b10110011, 0b11000000}, 11, {0b01001100, 0b00100000}},
        {{0xFF, 0x00}, 16, {0x00, 0xFF}},
        {{0b11111111}, 3, {0b00000000}},
        {{0b00000000}, 3, {0b11100000}},
        {{0b00011111}, 3, {0b11100000}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> row = c.row;
        invertBits(row, c.pixels);
        EXPECT_EQ(row, c.inverted) << c.pixels << " pixels";
    }
}

TEST(GreyFromColour, LuminanceKeepsWhiteAndChannelsDropTheirInk) {
    // White, pure red, pure yellow.
    const std::vector<uint8_t> rgb{255, 255, 255, 255, 0, 0, 255, 255, 0};
    std::vector<uint8_t> grey(3);
    greyFromColour8(rgb, 3, GreySource::luminance, grey);
    EXPECT_EQ(grey, (std::vector<uint8_t>{255, 76, 226}));
    greyFromColour8(rgb, 3, GreySource::red, grey);
    EXPECT_EQ(grey, (std::vector<uint8_t>{255, 255, 255})) << "red ink vanishes";
    greyFromColour8(rgb, 3, GreySource::blue, grey);
    EXPECT_EQ(grey, (std::vector<uint8_t>{255, 0, 0}));

    const std::vector<uint8_t> rgb16{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<uint8_t> grey16(2);
    greyFromColour16LittleEndian(rgb16, 1, GreySource::luminance, grey16);
    EXPECT_EQ(grey16, (std::vector<uint8_t>{0xFF, 0xFF}));
}

}  // namespace
}  // namespace kr4v::image
