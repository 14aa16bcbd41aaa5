// Driver rows to SANE rows: line art cut to its width with SANE's 1 =
// black, 16-bit samples in host order, square pixels from a half-width row.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sane/row_converter.h"

namespace kr4v::sane {
namespace {

// Line art: the driver's 1 is white and its row is padded to whole bytes
// with 0 bits (black). 11 pixels: white, black, white, white, black, black,
// white, white | white, white, black + 5 padding bits.
TEST(RowConverterTest, LineArtIsInvertedAndCutToItsWidth) {
    RowConverter converter({PixelKind::lineArt, 1, 2, 11, false});
    ASSERT_EQ(converter.outRowBytes(), 2u);
    const std::vector<uint8_t> driver = {0b10110011, 0b11000000};
    std::vector<uint8_t> out(2, 0xAA);
    converter.convert(driver, out);
    EXPECT_EQ(out[0], 0b01001100);
    EXPECT_EQ(out[1], 0b00100000) << "the padding is white, not a black stripe";
}

// Doubled width: every driver pixel becomes two output pixels of its
// colour; the exact width, and no black at the edge.
TEST(RowConverterTest, LineArtWidenedKeepsItsInkAndWidth) {
    RowConverter converter({PixelKind::lineArt, 1, 1, 5, true});
    ASSERT_EQ(converter.outRowBytes(), 2u);
    const std::vector<uint8_t> driver = {0b11011000};  // white white black white white + padding
    std::vector<uint8_t> out(2);
    converter.convert(driver, out);
    // Output pixels 4 and 5 cover the black driver pixel.
    EXPECT_EQ(out[0], 0b00001100);
    EXPECT_EQ(out[1], 0b00000000);
}

TEST(RowConverterTest, SixteenBitSamplesArriveInHostOrder) {
    RowConverter converter({PixelKind::color, 16, 6, 1, false});
    const std::vector<uint8_t> driver = {0x34, 0x12, 0xCD, 0xAB, 0x01, 0x00};
    std::vector<uint8_t> out(6);
    converter.convert(driver, out);
    uint16_t samples[3];
    std::memcpy(samples, out.data(), sizeof samples);
    EXPECT_EQ(samples[0], 0x1234);
    EXPECT_EQ(samples[1], 0xABCD);
    EXPECT_EQ(samples[2], 0x0001);
}

TEST(RowConverterTest, HalfWidthColourIsWidenedToSquarePixels) {
    RowConverter converter({PixelKind::color, 8, 12, 4, true});
    ASSERT_EQ(converter.outRowBytes(), 24u);
    const std::vector<uint8_t> driver = {10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30};
    std::vector<uint8_t> out(24);
    converter.convert(driver, out);
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], 10 * (1 + i % 3)) << i;
}

TEST(RowConverterTest, SixteenBitGreyWidenedStaysInHostOrder) {
    RowConverter converter({PixelKind::gray, 16, 4, 2, true});
    const std::vector<uint8_t> driver = {0x00, 0x80, 0x00, 0x80};  // 0x8000 twice
    std::vector<uint8_t> out(8);
    converter.convert(driver, out);
    uint16_t samples[4];
    std::memcpy(samples, out.data(), sizeof samples);
    for (uint16_t s : samples) EXPECT_EQ(s, 0x8000);
}

}  // namespace
}  // namespace kr4v::sane
