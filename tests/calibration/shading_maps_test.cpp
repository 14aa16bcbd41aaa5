// Shading arithmetic: trimmed means, the per-position maps of 8-bit scans
// and the references of 16-bit scans.

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "calibration/trimmed_mean.h"
#include "imaging/shading16.h"
#include "imaging/shading8.h"

namespace kr4v {
namespace {

using Map = std::array<uint8_t, 256>;

TEST(TrimmedMean, AveragesTheMiddleOfTheSortedSamples) {
    // 40 lines, stored with a stride and in scrambled order.
    std::vector<uint8_t> block(40 * 3);
    // Only every third byte is a sample; (l * 17) % 40 puts each of 100..139 in exactly one line,
    // out of order.
    for (int l = 0; l < 40; ++l) block[static_cast<size_t>(l * 3)] = static_cast<uint8_t>(100 + (l * 17) % 40);
    // 35..65 %: sorted 14..26 -> (114 + ... + 126) / 13 = 120.
    EXPECT_EQ(trimmedMean(block.data(), 3, 40, 35, 65), 120u);
    // 20..80 %: sorted 8..32 -> 120.
    EXPECT_EQ(trimmedMean(block.data(), 3, 40, 20, 80), 120u);
    // 50 lines of 0..49, 20..80 %: sorted 10..40 -> 25.
    std::vector<uint8_t> fifty(50);
    std::iota(fifty.begin(), fifty.end(), 0);
    EXPECT_EQ(trimmedMean(fifty.data(), 1, 50, 20, 80), 25u);
    // 50 * 35 / 100 = 17.5 and 50 * 65 / 100 = 32.5 round down to 17 and 32; the mean of 17..32 is
    // 24.5, truncated to 24.
    EXPECT_EQ(trimmedMean(fifty.data(), 1, 50, 35, 65), (17 + 32) / 2u);
}

TEST(SixteenBitReferences, WhiteAndBlackTrimmedMeans) {
    std::vector<uint16_t> white(40), dark(40);
    // White is stored in reverse and dark scrambled by steps of 7, which share no factor with 40,
    // so the result cannot depend on input order.
    for (uint16_t l = 0; l < 40; ++l) {
        white[39 - l] = static_cast<uint16_t>(1000 + l);
        dark[(l * 7) % 40] = static_cast<uint16_t>(200 + l);
    }
    EXPECT_EQ(whiteReference(white.data(), 1, 40), 1020);
    EXPECT_EQ(blackReference(dark.data(), 1, 40), 215);
    // Full-scale samples do not overflow the sum.
    std::vector<uint16_t> full(50, 65535);
    // Fifty samples of 65535 sum to 3,276,750, well past 16 bits; the mean still comes back as
    // 65535.
    EXPECT_EQ(whiteReference(full.data(), 1, 50), 65535);
}

TEST(SixteenBitReferences, PassThroughFillsEveryEntry) {
    std::vector<uint16_t> w(kReferenceEntries, 7), b(kReferenceEntries, 7);
    // The four other arrays are passed as null; only the first white and black arrays are checked.
    fillPassThroughReferences({w.data(), b.data(), nullptr, nullptr, nullptr, nullptr});
    EXPECT_EQ(w.front(), 65535);
    EXPECT_EQ(w.back(), 65535);
    EXPECT_EQ(b.front(), 0);
    EXPECT_EQ(b.back(), 0);
}

struct MapCase {
    uint32_t v;
    uint8_t expected;
};

TEST(BlackShadedMap, BlackMapsToThreeAndWhiteTo255) {
    Map map{};
    // 10 goes to 3 and 210 to 255; 110, halfway, goes to 129; values below black give 0 and values
    // above white give 255.
    buildBlackShadedMap(map.data(), 210, 10);
    for (const MapCase c : {MapCase{10, 3}, MapCase{110, 129}, MapCase{210, 255}, MapCase{0, 0},
                            MapCase{255, 255}, MapCase{5, 0}}) {
        EXPECT_EQ(map[c.v], c.expected) << c.v;
    }
}

TEST(BlackShadedMap, WhiteNotAboveBlackGivesTheIdentity) {
    // White equal to black (10) or below it (4) leaves the map as the identity.
    for (uint32_t white : {10u, 4u}) {
        Map map{};
        buildBlackShadedMap(map.data(), white, 10);
        for (int v = 0; v < 256; ++v) ASSERT_EQ(map[static_cast<size_t>(v)], v) << white;
    }
}

TEST(FactorMap, WhiteScaledByTheFactorMapsTo255) {
    struct Case {
        uint32_t white;
        uint16_t factor;
        std::vector<MapCase> values;
    };
    // The full-scale point is white * factor / 100: factor 50 sends 100 to 255, and factor 200
    // puts it at 400, so 255 gives 255 * 255 / 400 = 162.
    const Case cases[] = {
        {200, 100, {{100, 127}, {200, 255}, {250, 255}, {0, 0}}},
        {200, 50, {{50, 127}, {100, 255}, {101, 255}, {255, 255}}},
        {200, 200, {{200, 127}, {255, 162}}},
    };
    for (const Case& c : cases) {
        Map map{};
        buildFactorMap(map.data(), c.white, c.factor);
        for (const MapCase& v : c.values) EXPECT_EQ(map[v.v], v.expected) << c.factor << " v=" << v.v;
    }
}

TEST(FactorMap, WeakWhiteIsTakenAsFullScale) {
    Map map{};
    // A white of 119 gives the identity, as if white were 255; 120 is the lowest white that is
    // used.
    buildFactorMap(map.data(), 119, 100);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(map[static_cast<size_t>(v)], v);
    buildFactorMap(map.data(), 120, 100);
    EXPECT_EQ(map[120], 255);
}

TEST(FactorMap, FactorZeroSaturatesInsteadOfDividingByZero) {
    Map map{};
    // With factor 0, only 0 stays 0 and every other value gives 255.
    buildFactorMap(map.data(), 200, 0);
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[1], 255);
}

}  // namespace
}  // namespace kr4v
