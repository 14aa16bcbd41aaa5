// The row operations of kr4v_image_ops on rows small enough to check by
// hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "grey_from_colour.h"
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
