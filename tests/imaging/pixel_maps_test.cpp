// The shared map banks: every position's map, built once per white level and
// shared, holds exactly what the shading arithmetic gives for that position,
// for every white level, black level (or factor) and raw value.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "imaging/pixel_maps.h"
#include "imaging/shading8.h"

namespace kr4v {
namespace {

// The arithmetic of one entry, in single precision and truncated toward zero.
uint8_t clampTruncate(float f) {
    if (!(f > 0.0f)) return 0;
    if (f > 255.0f) return 255;
    return static_cast<uint8_t>(f);
}

uint8_t blackShadedEntry(uint32_t v, uint32_t white, uint32_t black) {
    if (white <= black) return static_cast<uint8_t>(v);
    const float f = (static_cast<float>(v) - static_cast<float>(black)) * 252.0f /
                        static_cast<float>(white - black) +
                    3.0f;
    return clampTruncate(f);
}

uint8_t factorEntry(uint32_t v, uint32_t white, uint16_t factor) {
    if (white < 120) white = 255;
    const float k = static_cast<float>(factor) / 100.0f;
    const float full = static_cast<float>(white) * k;
    if (!(full > 0.0f)) return v == 0 ? 0 : 255;
    return clampTruncate(static_cast<float>(v) * 255.0f / full);
}

// A set with its bank, and positions whose white level is m mod 256, so that
// every level occurs at 20 positions.
struct BankedSet {
    BankedSet() {
        attachMapBank(set, bank.get());
        for (uint32_t m = 0; m < kMapPixels; ++m) levels[m] = static_cast<uint8_t>(m % 256);
    }
    // Every position's map against `entry`, and positions of one level share
    // one map; the count of differing entries.
    template <typename Entry>
    int mismatches(Entry entry) const {
        int wrong = 0;
        for (uint32_t m = 0; m < kMapPixels; ++m) {
            if (set[m] != set[m % 256]) ++wrong;
        }
        for (uint32_t w = 0; w < 256; ++w) {
            for (uint32_t v = 0; v < 256; ++v) wrong += set[w][v] != entry(v, w) ? 1 : 0;
        }
        return wrong;
    }
    std::unique_ptr<uint8_t[]> bank = std::make_unique<uint8_t[]>(kMapBankBytes);
    PixelMapSet set{};
    std::vector<uint8_t> levels = std::vector<uint8_t>(kMapPixels);
};

TEST(SharedPixelMaps, BlackShadedMapsMatchTheArithmeticForEveryWhiteBlackAndValue) {
    BankedSet b;
    for (uint32_t black = 0; black < 256; ++black) {
        assignBlackShadedMaps(b.set, b.levels, black);
        ASSERT_EQ(b.mismatches([black](uint32_t v, uint32_t w) { return blackShadedEntry(v, w, black); }), 0)
            << "black " << black;
    }
}

TEST(SharedPixelMaps, FactorMapsMatchTheArithmeticForEveryWhiteAndValue) {
    BankedSet b;
    for (uint16_t factor : {0, 1, 50, 99, 100, 101, 119, 120, 150, 200, 255, 1000, 65535}) {
        assignFactorMaps(b.set, b.levels, factor);
        ASSERT_EQ(b.mismatches([factor](uint32_t v, uint32_t w) { return factorEntry(v, w, factor); }), 0)
            << "factor " << factor;
    }
}

TEST(SharedPixelMaps, ASetWithoutABankGetsTheSameMapsInItsOwnStorage) {
    BankedSet banked;
    assignBlackShadedMaps(banked.set, banked.levels, 17);
    std::vector<uint8_t> own(size_t{kMapPixels} * kMapBytes, 0xEE);
    PixelMapSet set{};
    for (uint32_t m = 0; m < kMapPixels; ++m) set[m] = own.data() + size_t{m} * kMapBytes;
    set[7] = nullptr;  // a position without a map is left out
    assignBlackShadedMaps(set, banked.levels, 17);
    EXPECT_EQ(set[7], nullptr);
    for (uint32_t m = 0; m < kMapPixels; ++m) {
        if (m == 7) continue;
        ASSERT_EQ(set[m], own.data() + size_t{m} * kMapBytes);
        ASSERT_EQ(std::memcmp(set[m], banked.set[m], kMapBytes), 0) << "position " << m;
    }
}

TEST(SharedPixelMaps, ShorterLinesLeaveTheRestOnTheIdentityAndAResetRestoresIt) {
    BankedSet b;
    const std::vector<uint8_t> levels(100, 200);
    assignBlackShadedMaps(b.set, levels, 10);
    EXPECT_EQ(b.set[99][200], 255);
    for (uint32_t m : {100u, 101u, 5119u}) {
        ASSERT_EQ(b.set[m], identityMap(b.set));
        for (uint32_t v = 0; v < 256; ++v) ASSERT_EQ(b.set[m][v], v);
    }
    resetToIdentity(b.set);
    EXPECT_EQ(b.set[0][200], 200);
    EXPECT_EQ(b.set[99], identityMap(b.set));
}

}  // namespace
}  // namespace kr4v
