// Byte-in, byte-out tables of the row converters: line-art packing, colour
// order, the 12-bit gamma index of 24-bit colour, the 16-bit reference
// arithmetic and the random dither of 8-bit grey.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "imaging/color24_converter.h"
#include "imaging/color48_converter.h"
#include "imaging/dither_noise.h"
#include "imaging/gray_converter.h"
#include "imaging/line_art_converter.h"
#include "imaging/nibble_blend.h"
#include "scan_buffers_fixture.h"

namespace kr4v::testing {
namespace {

class ConverterTest : public ScanBuffersTest {};

// One row of the line-art table: sixteen raw grey pixels, the threshold, and the two packed bytes
// the converter must write.
struct LineArtCase {
    const char* name;
    std::vector<uint8_t> raw;  // 16 pixels
    uint16_t threshold;
    std::array<uint8_t, 2> expected;
};

TEST_F(ConverterTest, LineArtPacksFirstPixelIntoTheTopBit) {
    // Adds nothing to ScanBuffersTest; each test below calls prepareScan before parking lines, and
    // some call it a second time to start a fresh scan of another mode.
    const std::vector<uint8_t> alternating{200, 10, 200, 10, 200, 10, 200, 10,
                                           10,  10, 10,  10, 10,  10, 10,  200};
    // "All at threshold" gives zeros, so a pixel must be strictly above the threshold. At 255 or
    // above no 8-bit value can pass.
    const LineArtCase cases[] = {
        {"all above", std::vector<uint8_t>(16, 0x81), 0x80, {0xFF, 0xFF}},
        {"all at threshold", std::vector<uint8_t>(16, 0x80), 0x80, {0x00, 0x00}},
        {"all below", std::vector<uint8_t>(16, 0x10), 0x80, {0x00, 0x00}},
        {"first above only",
         {0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x80, {0x80, 0x00}},
        {"bit order", alternating, 100, {0xAA, 0x01}},
        {"threshold 255", std::vector<uint8_t>(16, 0xFF), 255, {0x00, 0x00}},
        {"threshold above 255", std::vector<uint8_t>(16, 0xFF), 300, {0x00, 0x00}},
    };
    for (const LineArtCase& c : cases) {
        SCOPED_TRACE(c.name);
        prepareScan(kLineArt, 16, 1);
        scan().lineArtThreshold = c.threshold;
        parkMonoLine(0, c.raw);
        // Sixteen pixels pack into two bytes; the third byte keeps 0xEE only if the converter
        // stops there.
        std::array<uint8_t, 3> row{0xEE, 0xEE, 0xEE};
        // A return of 1 means one row was converted. The SmallSession test shows that 0 means no
        // row was left.
        ASSERT_EQ(lineArtConverter(scan(), row.data()), 1);
        EXPECT_EQ(row[0], c.expected[0]);
        EXPECT_EQ(row[1], c.expected[1]);
        EXPECT_EQ(row[2], 0xEE) << "wrote past the row";
    }
}

// Grey 8-bit output goes through pixelMapGreen, indexed by pixel position and then by raw value.
TEST_F(ConverterTest, EightBitShadingUsesEachPixelsOwnMap) {
    prepareScan(kGray8, 8, 1);
    // Pixel i's map adds i, so the same raw value comes out differently per pixel.
    for (uint32_t i = 0; i < 8; ++i) {
        for (uint32_t v = 0; v < 256; ++v) {
            // The cast wraps at 256, but raw value 100 plus at most 7 never reaches it.
            scan().pixelMapGreen[i][v] = static_cast<uint8_t>(v + i);
        }
    }
    parkMonoLine(0, std::vector<uint8_t>(8, 100));
    std::vector<uint8_t> row(8);
    ASSERT_EQ(grayConverter(scan(), row.data()), 1);
    EXPECT_EQ(row, (std::vector<uint8_t>{100, 101, 102, 103, 104, 105, 106, 107}));
}

// 16-bit references of every pixel and colour: with black 1000 and white
// 3000 the samples 1000, 2000 and 3000 become 0, 32767 and 65535.
void setReferences(ScanSession& s, uint16_t black, uint16_t white) {
    for (auto* ref : {&s.blackRefRed, &s.blackRefGreen, &s.blackRefBlue}) {
        // All kMapPixels positions are filled, so every pixel count a test prepares finds its
        // references.
        std::fill_n(ref->get(), kMapPixels, black);
    }
    for (auto* ref : {&s.whiteRefRed, &s.whiteRefGreen, &s.whiteRefBlue}) {
        std::fill_n(ref->get(), kMapPixels, white);
    }
}

TEST_F(ConverterTest, ColourOrderFollowsTheChannelPositions) {
    struct Case {
        const char* name;
        std::array<int32_t, 3> positions;  // red, green, blue
        std::vector<uint8_t> expected24;
        std::vector<uint8_t> expected48;
    };
    // Each channel position is the slot of that colour within a pixel. With {2,1,0}, blue 0x12
    // comes first. In 48-bit output each sample is two bytes, low byte first: red 2000 becomes
    // 32767, written as 0xFF, 0x7F.
    const Case cases[] = {
        {"order 0: red, green, blue", {0, 1, 2}, {0x56, 0x34, 0x12, 0x57, 0x35, 0x13},
         {0xFF, 0x7F, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x7F, 0xFF, 0xFF}},
        {"nonzero order: blue, green, red", {2, 1, 0}, {0x12, 0x34, 0x56, 0x13, 0x35, 0x57},
         {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepareScan(kColor24, 2, 1);
        // Called after each prepareScan, so the 48-bit pass uses the same positions as the 24-bit
        // pass.
        auto setPositions = [&] {
            scan().channelPosRed = c.positions[0];
            scan().channelPosGreen = c.positions[1];
            scan().channelPosBlue = c.positions[2];
        };
        setPositions();
        // Lines are given as red, green, blue: red pixel 0 is 0x56, the first byte of the order-0
        // row.
        parkColourLines(0, {0x56, 0x57}, {0x34, 0x35}, {0x12, 0x13});
        std::vector<uint8_t> row(6);
        ASSERT_EQ(color24Converter(scan(), row.data()), 1);
        EXPECT_EQ(row, c.expected24);

        // Pixel 0: red 32767, green 65535, blue 0; pixel 1: red 0, green
        // 32767, blue 65535.
        prepareScan(kColor48, 2, 1);
        setReferences(scan(), 1000, 3000);
        setPositions();
        // Pixel 0 has red 2000, green 3000 and blue 1000. Against black 1000 and white 3000 these
        // give 32767, 65535 and 0.
        parkColourLines(0, wideLine({2000, 1000}), wideLine({3000, 2000}),
                        wideLine({1000, 3000}));
        std::vector<uint8_t> wide(12);
        ASSERT_EQ(color48Converter(scan(), wide.data()), 1);
        EXPECT_EQ(wide, c.expected48);
    }
}

// Only the low nibbles count, and the lowest bit of each is dropped, so the table has 8 by 8
// distinct inputs.
TEST_F(ConverterTest, NibbleBlendTableIsSymmetricAndIgnoresTheLowBit) {
    for (uint32_t a = 0; a < 16; ++a) {
        for (uint32_t b = 0; b < 16; ++b) {
            EXPECT_EQ(nibbleBlend(a, b), nibbleBlend(b, a)) << a << "," << b;
            EXPECT_EQ(nibbleBlend(a, b), nibbleBlend(a & 14, b & 14)) << a << "," << b;
            EXPECT_EQ(nibbleBlend(a + 0x30, b + 0x50), nibbleBlend(a, b)) << "only low nibbles";
        }
    }
    // These three are the low nibbles of the 24-bit gamma indices below. For example, red 0x56
    // with green 0x34 and blue 0x12 blends to 1, giving index 0x561.
    EXPECT_EQ(nibbleBlend(0x12, 0x34), 1u);
    EXPECT_EQ(nibbleBlend(0x56, 0x12), 2u);
    EXPECT_EQ(nibbleBlend(0x34, 0x56), 3u);
    EXPECT_EQ(nibbleBlend(15, 15), 15u);
    EXPECT_EQ(nibbleBlend(0, 15), 9u);
}

// The index of a colour is its 8-bit sample shifted up four bits, with the blend of the other two
// colours' samples in the low nibble. Green 0x34 with red 0x56 and blue 0x12 gives 0x342.
TEST_F(ConverterTest, Colour24GammaIndexBlendsTheOtherTwoColours) {
    prepareScan(kColor24, 1, 1);
    // Only the three expected entries are nonzero, one per section.
    std::vector<uint16_t> gamma(3 * 4096, 0);
    gamma[0 * 4096 + 0x561] = 0x1A1;  // red: only the low byte counts
    gamma[1 * 4096 + 0x342] = 0xB2;
    gamma[2 * 4096 + 0x123] = 0xC3;
    // The table has three sections of 4096 entries, one per colour in the order red, green, blue.
    // Entries that should not be hit hold 0.
    scan().gammaTable = gamma.data();
    parkColourLines(0, {0x56}, {0x34}, {0x12});
    std::vector<uint8_t> row(3);
    ASSERT_EQ(color24Converter(scan(), row.data()), 1);
    EXPECT_EQ(row, (std::vector<uint8_t>{0xA1, 0xB2, 0xC3}));
}

// The result is (sample - black) / (white - black) x 65535, truncated and clamped to 0..65535. For
// example, (2000 - 1000) / 2000 x 65535 = 32767.5 gives 32767. With equal references, a sample
// above black gives 65535 and any other gives 0.
TEST_F(ConverterTest, Gray16ScalesBetweenBlackAndWhite) {
    struct Case {
        uint16_t black, white, sample, expected;
    };
    const Case cases[] = {
        {1000, 3000, 1000, 0},     {1000, 3000, 3000, 65535}, {1000, 3000, 2000, 32767},
        {1000, 3000, 3001, 65535}, {1000, 3000, 65535, 65535}, {1000, 3000, 999, 0},
        {1000, 3000, 0, 0},        {1000, 1000, 1001, 65535}, {1000, 1000, 1000, 0},
        {1000, 1000, 999, 0},      {0, 65535, 65535, 65535},  {0, 0, 0, 0},
        // Quotient and product are both single precision: 0.7785 x 65535 =
        // 51018.99... rounds to 51019 before the truncation (64125.99... to
        // 64126 likewise).
        {1000, 3000, 2557, 51019}, {1000, 3000, 2957, 64126},
        // White below black: the scale runs backwards.
        {3000, 1000, 2000, 32767}, {3000, 1000, 3000, 0},
    };
    // There is one pixel per case, so each case gets its own black and white reference through the
    // pixel's position.
    prepareScan(kGray16, static_cast<uint16_t>(std::size(cases)), 1);
    std::vector<uint16_t> samples;
    for (size_t i = 0; i < std::size(cases); ++i) {
        scan().blackRefGreen[i] = cases[i].black;
        scan().whiteRefGreen[i] = cases[i].white;
        samples.push_back(cases[i].sample);
    }
    parkMonoLine(0, wideLine(samples));
    std::vector<uint8_t> row(2 * std::size(cases));
    ASSERT_EQ(grayConverter(scan(), row.data()), 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Each output sample is two bytes, low byte first.
        EXPECT_EQ(row[2 * i] | (row[2 * i + 1] << 8), c.expected)
            << "B " << c.black << " W " << c.white << " s " << c.sample;
    }
}

// The references a scan starts with (kept when shading is skipped or
// computes none) are white 65535 and black 0: every one of the 65,536
// samples comes out as it went in.
TEST_F(ConverterTest, SixteenBitPassThroughKeepsEverySample) {
    // 4096 pixels over 16 rows give 65536 samples, one for each 16-bit value.
    constexpr uint16_t kPixels = 4096, kRows = 16;
    prepareScan(kGray16, kPixels, kRows);
    std::vector<uint16_t> samples(kPixels);
    std::vector<uint8_t> row(2u * kPixels);
    for (uint32_t r = 0; r < kRows; ++r) {
        // Row r carries the values r x 4096 up to r x 4096 + 4095.
        for (uint32_t i = 0; i < kPixels; ++i) samples[i] = static_cast<uint16_t>(r * kPixels + i);
        parkMonoLine(r, wideLine(samples));
        ASSERT_EQ(grayConverter(scan(), row.data()), 1);
        ASSERT_EQ(row, wideLine(samples)) << "row " << r;
    }
}

TEST_F(ConverterTest, SixteenBitGammaUsesTheWholeEntryOfEachColoursSection) {
    // Entry i of section c holds i with a marker of the section mixed in.
    constexpr uint16_t kMarker[3] = {0x1111, 0x2222, 0x4444};
    // Each of the three sections has one entry per 16-bit value.
    std::vector<uint16_t> gamma(3 * 65536);
    for (uint32_t c = 0; c < 3; ++c) {
        for (uint32_t i = 0; i < 65536; ++i) {
            // The XOR keeps the whole index and marks the section, so the output shows both which
            // section was used and that no bits were dropped.
            gamma[c * 65536 + i] = static_cast<uint16_t>(i ^ kMarker[c]);
        }
    }
    prepareScan(kGray16, 1, 1);
    setReferences(scan(), 1000, 3000);
    scan().gammaTable = gamma.data();
    parkMonoLine(0, wideLine({2000}));
    std::vector<uint8_t> grey(2);
    ASSERT_EQ(grayConverter(scan(), grey.data()), 1);
    EXPECT_EQ(grey, wideLine({32767 ^ 0x1111})) << "grey uses section 0";

    prepareScan(kColor48, 1, 1);
    setReferences(scan(), 1000, 3000);
    scan().gammaTable = gamma.data();
    parkColourLines(0, wideLine({2000}), wideLine({3000}), wideLine({1000}));
    std::vector<uint8_t> colour(6);
    ASSERT_EQ(color48Converter(scan(), colour.data()), 1);
    EXPECT_EQ(colour, wideLine({32767 ^ 0x1111, 65535 ^ 0x2222, 0 ^ 0x4444}));
}

// The test checks that the top nibble of the output equals the raw sample's low nibble, while the
// bottom nibble carries the dither value.
TEST_F(ConverterTest, Gray8GammaIndexCarriesRandomDitherInItsLowBits) {
    prepareScan(kGray8, 4096, 1);
    // Entry i holds i's low byte: the output shows the index's low 8 bits.
    std::vector<uint16_t> gamma(3 * 4096);
    // The 0x700 in each entry never shows in the output, so only the low byte of the entry reaches
    // the row.
    for (uint32_t i = 0; i < gamma.size(); ++i) gamma[i] = static_cast<uint16_t>(0x700 | (i & 0xFF));
    scan().gammaTable = gamma.data();
    std::vector<uint8_t> raw(4096);
    // Multiplying by 7 makes neighbouring pixels carry different low nibbles.
    for (uint32_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i * 7);
    parkMonoLine(0, raw);
    std::vector<uint8_t> row(4096);
    ASSERT_EQ(grayConverter(scan(), row.data()), 1);
    std::set<uint32_t> dither;
    for (uint32_t i = 0; i < row.size(); ++i) {
        ASSERT_EQ(row[i] >> 4, raw[i] & 15u) << "value bits of pixel " << i;
        dither.insert(row[i] & 15u);
    }
    // Across 4096 pixels, all 16 four-bit dither values must appear at least once.
    EXPECT_EQ(dither.size(), 16u) << "every dither value turns up";
}

// A session of four pixels made in the test itself: each colour's line in a
// buffer of its own, one map per pixel and colour, no store of a scan's size.
TEST(SmallSession, FourColourPixelsConvertFromTheSessionAlone) {
    // The session is built without the fixture: each line sits in a plane slot of its own, and
    // there is one map per pixel and colour.
    auto session = std::make_shared<ScanSession>();
    ScanSession& s = *session;
    s.sampleBits = 8;
    s.outputPixels = s.rawLinePixels = 4;
    s.outputLines = 1;
    // Four pixels of three bytes each make 12 bytes per row.
    s.rowBytes = 12;
    // Map of colour c at pixel i adds 10 * c + i: a sample shows which map it took.
    std::array<std::array<uint8_t, 256>, 12> maps{};
    std::array<std::array<uint8_t*, 4>, 3> sets{};
    for (size_t c = 0; c < 3; ++c) {
        for (size_t i = 0; i < 4; ++i) {
            auto& map = maps[c * 4 + i];
            for (uint32_t v = 0; v < 256; ++v) map[v] = static_cast<uint8_t>(v + 10 * c + i);
            sets[c][i] = map.data();
        }
    }
    s.pixelMapRed = sets[0].data();
    s.pixelMapGreen = sets[1].data();
    s.pixelMapBlue = sets[2].data();
    std::array<uint8_t, 4> red{100, 100, 100, 100}, green{150, 150, 150, 150}, blue{200, 200, 200, 200};
    // A one-byte lineStore is all the test provides; the lines are read through planeSlots.
    s.lineStore = std::make_shared<uint8_t[]>(1);
    s.planeSlotsRed[0] = red.data();
    s.planeSlotsGreen[0] = green.data();
    s.planeSlotsBlue[0] = blue.data();
    // Blue first in each pixel.
    s.channelPosRed = 2;
    s.channelPosGreen = 1;
    s.channelPosBlue = 0;
    // Marking slot 0 of each colour as holding a line lets the converter take row 0 without a
    // reader thread.
    for (auto* state : {&s.slotFreeRed[0], &s.slotFreeGreen[0], &s.slotFreeBlue[0]}) {
        state->store(kSlotHoldsLine);
    }
    s.readerActive = 1;

    std::array<uint8_t, 13> row{};
    // The thirteenth byte must keep 0xEE, so the converter writes exactly rowBytes.
    row.back() = 0xEE;
    ASSERT_EQ(color24Converter(s, row.data()), 1);
    // Pixel 0 is blue 200 + 20 + 0 = 220, then green 150 + 10 = 160, then red 100 + 0 = 100. Pixel
    // 3 adds 3 to each.
    EXPECT_EQ(row, (std::array<uint8_t, 13>{220, 160, 100, 221, 161, 101, 222, 162, 102, 223, 163,
                                            103, 0xEE}));
    EXPECT_EQ(s.rowsConverted, 1);
    EXPECT_EQ(s.slotFreeGreen[0].load(), kSlotFree) << "the slots go back to the reader";
    // outputLines is 1, so once rowsConverted reaches 1 no further row is produced.
    EXPECT_EQ(color24Converter(s, row.data()), 0) << "the session holds one row";
}

// nextEight packs the next eight values of next(), the first in the lowest nibble.
TEST(DitherNoise, EightAtOnceAreTheNextEightValues) {
    // From every point within a word of the generator.
    for (int before = 0; before < 8; ++before) {
        DitherNoise one(99), eight(99);
        // Both generators advance `before` steps in step with each other, so nextEight starts at
        // every offset from 0 to 7.
        for (int k = 0; k < before; ++k) ASSERT_EQ(one.next(), eight.next());
        for (int round = 0; round < 3; ++round) {
            const uint32_t word = eight.nextEight();
            // Value k sits at bits 4k up to 4k + 3.
            for (int k = 0; k < 8; ++k) ASSERT_EQ(one.next(), (word >> (4 * k)) & 15) << before << " " << k;
        }
        // After three words both generators must be at the same point again.
        EXPECT_EQ(one.next(), eight.next());
    }
}

TEST(DitherNoise, ValuesAreUniformOverFourBits) {
    DitherNoise noise(12345);
    std::array<uint32_t, 16> counts{};
    constexpr uint32_t kDraws = 160'000;
    // 160,000 draws expect 10,000 per value. EXPECT_NEAR allows 500 either way, which is 5
    // percent.
    for (uint32_t n = 0; n < kDraws; ++n) ++counts[noise.next()];
    for (uint32_t v = 0; v < 16; ++v) {
        EXPECT_NEAR(counts[v], kDraws / 16, kDraws / 16 / 20) << "value " << v;
    }
    // Two generators with equal seeds must give equal sequences, and seeds 7 and 8 must differ
    // within 64 draws.
    DitherNoise a(7), b(7), c(8);
    std::vector<uint32_t> seqA, seqB, seqC;
    for (int n = 0; n < 64; ++n) {
        seqA.push_back(a.next());
        seqB.push_back(b.next());
        seqC.push_back(c.next());
    }
    EXPECT_EQ(seqA, seqB) << "a seed fixes the sequence";
    EXPECT_NE(seqA, seqC) << "neighbouring seeds differ";
}

}  // namespace
}  // namespace kr4v::testing
